#include "service/program/settings_pipe.h"

#include <windows.h>

#include <cstdio>
#include <utility>
#include <vector>

#include "platform/win32/handles.h"
#include "platform/win32/registry_win32.h"
#include "platform/win32/shell_win32.h"
#include "platform/win32/wide_text.h"
#include "store/identity.h"

namespace service {

namespace {

std::vector<BYTE> TokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS kind)
{
    DWORD size = 0;
    GetTokenInformation(token, kind, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (size == 0 || !GetTokenInformation(token, kind, buffer.data(), size, &size))
        buffer.clear();
    return buffer;
}

// Membership counts whether or not the group is enabled in this token: vardex.exe runs with an
// administrator's filtered token, where the group is there for denial only.
bool InAdministrators(HANDLE token)
{
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD sidSize = sizeof sid;
    if (!CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid, &sidSize))
        return false;
    const std::vector<BYTE> buffer = TokenInformation(token, TokenGroups);
    if (buffer.empty())
        return false;
    const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer.data());
    for (DWORD i = 0; i < groups->GroupCount; ++i) {
        const DWORD attributes = groups->Groups[i].Attributes;
        if ((attributes & (SE_GROUP_ENABLED | SE_GROUP_USE_FOR_DENY_ONLY)) && EqualSid(groups->Groups[i].Sid, sid))
            return true;
    }
    return false;
}

bool PeerFromToken(HANDLE token, Peer& peer)
{
    const std::vector<BYTE> buffer = TokenInformation(token, TokenUser);
    if (buffer.empty())
        return false;
    wchar_t name[256] = {};
    wchar_t domain[256] = {};
    DWORD nameSize = 256;
    DWORD domainSize = 256;
    SID_NAME_USE use{};
    if (!LookupAccountSidW(nullptr, reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid, name, &nameSize,
                           domain, &domainSize, &use))
        return false;
    peer.userName = platform::Narrow(name);
    peer.profile = store::ProfileNameOf(platform::NewSystemRegistry, peer.userName);
    peer.administratorsMember = InAdministrators(token);
    return true;
}

#ifdef VARDEX_TEST_PEER
// The test build only: Wine has one user, so the rule tests name the others in a file beside
// the service: user name, profile, "1" for a member of Administrators.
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
    peer = Peer{lines[0], lines[1], lines[2] == "1"};
    return true;
}
#endif

// Who is at the other end, from the thread's token while impersonating the client; the
// request has been read, as impersonation requires.
bool IdentifyClient(HANDLE pipe, Peer& peer)
{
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

SettingsPipe::SettingsPipe(std::string pipeName, SettingsServiceEnvironment env, RequestLimits limits)
    : env_(std::move(env)),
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
