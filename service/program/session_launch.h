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

struct Launched {
    platform::OwnedHandle process;  // none when the start failed
    DWORD processId = 0;
    DWORD error = ERROR_SUCCESS;
};

// Starts program in directory as the token's user, on the session's interactive desktop, with
// that user's environment and the service's command word.
Launched LaunchAsUser(HANDLE userToken, const std::string& program, const std::string& directory);

}  // namespace service
