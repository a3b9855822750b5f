#include "service/program/settings_pipe.h"

#include <windows.h>

#include <cstdio>
#include <utility>
#include <vector>

#include "platform/win32/accounts_win32.h"
#include "platform/win32/handles.h"
#include "platform/win32/registry_win32.h"
#include "platform/win32/shell_win32.h"
#include "platform/win32/wide_text.h"
#include "store/identity.h"

namespace service {

namespace {

// The account by SID, shown by Windows' name or, for an account Windows cannot name, by its
// profile directory.
bool PeerFromToken(HANDLE token, Peer& peer)
{
    const platform::Account account = platform::TokenAccount(token);
    if (account.sid.empty())
        return false;
    peer.profile = account.sid;
    peer.userName =
        account.name.empty() ? store::ProfileDirectoryName(platform::NewSystemRegistry, account.sid) : account.name;
    peer.administratorsMember = account.administratorsMember;
    return true;
}

#ifdef VARDEX_TEST_PEER
// The test build only: Wine has one user, so the rule tests name the others in a file beside
// the service: user name, profile (a SID for an account), "1" for a member of Administrators.
bool TestPeer(Peer& peer)
{
    std::string file = platform::ProgramDirectory() + "test-peer.txt";
    FILE* f = _wfopen(platform::Wide(file).c_str(), L"rb");
    if (!f)
        return false;
    std::string lines[3];
    char buffer[256];
    for (std::string& line : lines) {
        if (std::fgets(buffer, sizeof buffer, f))
            line = buffer;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
    }
    std::fclose(f);
    peer = Peer{lines[0], lines[1], lines[2] == "1", peer.session};
    return true;
}
#endif

// The session the client's end was opened in; one that cannot be told is no session's, and a
// status request then finds no copy.
unsigned long ClientSession(HANDLE pipe)
{
    ULONG session = 0;
    if (GetNamedPipeClientSessionId(pipe, &session))
        return session;
    ULONG process = 0;
    DWORD processSession = 0;
    if (GetNamedPipeClientProcessId(pipe, &process) && ProcessIdToSessionId(process, &processSession))
        return processSession;
    return kUnknownSession;
}

// Who is at the other end, from the thread's token while impersonating the client; the
// request has been read, as impersonation requires.
bool IdentifyClient(HANDLE pipe, Peer& peer)
{
    peer.session = ClientSession(pipe);
#ifdef VARDEX_TEST_PEER
    if (TestPeer(peer))
        return true;
#endif
    if (!ImpersonateNamedPipeClient(pipe))
        return false;
    HANDLE opened = nullptr;
    // The service's own access to the token, not the client's.
    constexpr BOOL kAsTheService = TRUE;
    const bool got = OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, kAsTheService, &opened);
    RevertToSelf();
    const platform::OwnedHandle token(opened);
    return got && PeerFromToken(token.Get(), peer);
}

}  // namespace

SettingsPipe::SettingsPipe(std::string pipeName, SettingsServiceEnvironment env, std::mutex& writes,
                           RequestLimits limits)
    : env_(std::move(env)),
      writes_(writes),
      server_(std::move(pipeName), kSettingsPipeSecurity, limits,
              [this](HANDLE pipe, const std::string& request) { return Respond(pipe, request); })
{
}

std::string SettingsPipe::Respond(HANDLE pipe, const std::string& text)
{
    Answer answer;
    Peer peer;
    Request request;
    if (!ParseRequest(text, request)) {
        answer.kind = Answer::Kind::Failed;
        answer.error = "The Vardex service did not understand the request.";
    } else if (!IdentifyClient(pipe, peer)) {
        answer.kind = Answer::Kind::Failed;
        answer.error = "The Vardex service could not tell who asked.";
    } else {
        std::lock_guard<std::mutex> lock(writes_);
        answer = HandleSettingsRequest(peer, request, env_);
    }
    return FormatAnswer(answer);
}

}  // namespace service
