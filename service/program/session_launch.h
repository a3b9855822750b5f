// Starting a session's copy of vardex.exe as that session's user.
#pragma once

#include <windows.h>

#include <string>

#include "platform/win32/handles.h"

namespace service {

// The session user's primary token, as WTSQueryUserToken gives it: the filtered one where the
// user is an administrator, so vardex.exe never runs elevated. None when nobody is logged on
// there; GetLastError() says why.
platform::OwnedHandle UserToken(DWORD session);

// The access list of a session's pipe: SYSTEM and the token's user, nobody else, the user to
// read and write but not to make an instance (so no program of the user can serve the name);
// SYSTEM alone when the token does not say who its user is.
std::string SessionPipeSecurity(HANDLE userToken);

// The access lists of the copy's process and of its first thread, whose owner is SYSTEM: SYSTEM
// and (elevated) administrators hold them; the token's user, as anybody else through OWNER
// RIGHTS, may only wait on them, read their access list and query the little Task Manager
// shows, so no program of the user can end, suspend, write into or re-own the copy. Labelled
// with the copy's integrity level, against writes and reads from below it.
std::string CopyProcessSecurity(HANDLE userToken);
std::string CopyThreadSecurity(HANDLE userToken);

// The copy's integrity level: High, the level of elevated programs, above the user's other
// programs (Medium), so that none of them may open it for writing, send its windows messages or
// input it has not allowed, or hook it (UIPI).
constexpr char kCopyIntegrity[] = "S-1-16-12288";

struct Launched {
    platform::OwnedHandle process;  // none when the start failed
    DWORD processId = 0;
    DWORD error = ERROR_SUCCESS;
    // Why the copy runs at the user's own integrity level, where raising it failed.
    DWORD integrityError = ERROR_SUCCESS;
};

// Starts program in directory as the token's user, at kCopyIntegrity where Windows allows it,
// with the access lists above, on the session's interactive desktop, with that user's
// environment and the service's command word.
Launched LaunchAsUser(HANDLE userToken, const std::string& program, const std::string& directory);

}  // namespace service
