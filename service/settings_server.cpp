/*
 * Takes settings requests from programs on this PC over a named pipe and answers each on a thread
 * of its own. StartSettingsServer prepares the data folder and starts Listen, which makes one pipe
 * instance after another and hands each connected one to Serve. Serve reads one message, learns
 * who sent it, lets HandleSettingsRequest decide and act, then replies and closes the pipe. The
 * threads work on copies of one environment that share its file system object, and g_writes lets
 * one request at a time through the handler.
 */
#include "service/settings_server.h"

#include <windows.h>
#include <sddl.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/names.h"
#include "platform/win32/registry_win32.h"
#include "platform/win32/secured_folder.h"
#include "service/data_folder.h"
#include "service/service_names.h"
#include "service/settings_client.h"
#include "service/settings_service.h"
#include "store/identity.h"

namespace service {

namespace {

// SYSTEM, and every signed-in user to read and write requests: FILE_GENERIC_READ,
// FILE_WRITE_DATA and FILE_WRITE_ATTRIBUTES, without FILE_CREATE_PIPE_INSTANCE, so no user can
// serve an instance of this pipe.
const char kPipeSecurity[] = "D:P(A;;GA;;;SY)(A;;0x12018b;;;AU)";
// The size asked of Windows for each direction, not a limit on a message: ReadRequest takes longer
// ones piece by piece, up to kMaxRequestBytes.
constexpr DWORD kBufferBytes = 64 * 1024;

// Held from reading the settings file to replacing it. Without it, two saves could start from the
// same content and the later one would undo the earlier.
std::mutex g_writes;

// The text goes in as the event's one insertion string. When the source cannot be opened nothing
// is written and the caller carries on.
void Record(WORD type, const std::string& text)
{
    if (HANDLE source = RegisterEventSourceA(nullptr, names::kServiceName)) {
        const char* strings[] = {text.c_str()};
        ReportEventA(source, type, 0, 0, nullptr, 1, 0, strings, nullptr);
        DeregisterEventSource(source);
    }
}

// Gives the raw block, or an empty vector on failure. The SIDs in it are pointers into the same
// block, so a caller keeps the vector alive while it uses them.
std::vector<BYTE> TokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS kind)
{
    DWORD size = 0;
    // Meant to fail: with no buffer it only reports the size needed.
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
        // A full administrator's token has the group enabled, a filtered one has it for denial
        // only; a group with neither flag is passed over.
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
    char name[256] = {};
    char domain[256] = {};
    DWORD nameSize = sizeof name;
    DWORD domainSize = sizeof domain;
    SID_NAME_USE use{};
    // The sizes go in as the buffers' room; a name that does not fit makes the call fail, and the
    // peer stays unknown. The domain is dropped: userName is the bare account name.
    if (!LookupAccountSidA(nullptr, reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid, name, &nameSize,
                           domain, &domainSize, &use))
        return false;
    peer.userName = name;
    peer.profile = store::ProfileNameOf(platform::NewSystemRegistry, peer.userName);
    peer.administratorsMember = InAdministrators(token);
    return true;
}

#ifdef VARDEX_TEST_PEER
// The test build only: Wine has one user, so the rule tests name the others in a file beside
// the service: user name, profile, "1" for a member of Administrators.
bool TestPeer(Peer& peer)
{
    char path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string file(path, n);
    // Cuts after the last backslash: C:\Vardex\service.exe gives C:\Vardex\test-peer.txt.
    file = file.substr(0, file.find_last_of('\\') + 1) + "test-peer.txt";
    FILE* f = std::fopen(file.c_str(), "rb");
    if (!f)
        return false;
    std::string lines[3];
    char buffer[256];
    // A missing line stays empty, so a file of two lines names a peer outside Administrators.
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
    HANDLE token = nullptr;
    // TRUE has the access check made against the service's own account instead of the client's,
    // which may not be allowed to open this token.
    const bool opened = OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token);
    // Comes before the result is looked at, so that a failure ends the impersonation too and the
    // lookups and file writes that follow run as the service.
    RevertToSelf();
    if (!opened)
        return false;
    const bool known = PeerFromToken(token, peer);
    CloseHandle(token);
    return known;
}

// A message longer than the buffer comes in pieces, each but the last ending in ERROR_MORE_DATA:
// 10000 bytes take reads of 4096, 4096 and 1808.
bool ReadRequest(HANDLE pipe, std::string& text)
{
    char buffer[4096];
    for (;;) {
        DWORD read = 0;
        const BOOL done = ReadFile(pipe, buffer, sizeof buffer, &read, nullptr);
        text.append(buffer, read);
        // Checked after each piece, so an oversized message is given up at most one buffer past
        // the limit.
        if (text.size() > kMaxRequestBytes)
            return false;
        if (done)
            return true;
        if (GetLastError() != ERROR_MORE_DATA)
            return false;
    }
}

// Owns the pipe handle. A request that cannot be read, parsed or tied to a user still gets a
// Failed answer before the pipe is closed.
void Serve(HANDLE pipe, SettingsServiceEnvironment env)
{
    std::string text;
    Answer answer;
    Peer peer;
    Request request;
    if (!ReadRequest(pipe, text) || !ParseRequest(text, request)) {
        answer.kind = Answer::Kind::Failed;
        answer.error = "The Vardex service did not understand the request.";
    } else if (!IdentifyClient(pipe, peer)) {
        answer.kind = Answer::Kind::Failed;
        answer.error = "The Vardex service could not tell who asked.";
    } else {
        std::lock_guard<std::mutex> lock(g_writes);
        answer = HandleSettingsRequest(peer, request, env);
    }
    const std::string reply = FormatAnswer(answer);
    DWORD written = 0;
    WriteFile(pipe, reply.data(), static_cast<DWORD>(reply.size()), &written, nullptr);
    // Waits until the client has read the reply; disconnecting earlier would throw away the part
    // it has not read.
    FlushFileBuffers(pipe);
    DisconnectNamedPipe(pipe);
    CloseHandle(pipe);
}

void Listen(SettingsServiceEnvironment env)
{
    // The flag for the first instance makes creation fail when the pipe's name is already taken by
    // another program. Later instances join our own pipe, so they must go without it.
    bool first = true;
    for (;;) {
        SECURITY_ATTRIBUTES security{sizeof security, nullptr, FALSE};
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(kPipeSecurity, SDDL_REVISION_1, &descriptor,
                                                                  nullptr)) {
            Record(EVENTLOG_ERROR_TYPE, "The settings pipe's access list could not be made.");
            return;
        }
        security.lpSecurityDescriptor = descriptor;
        const HANDLE pipe = CreateNamedPipeA(
            names::kSettingsPipe, PIPE_ACCESS_DUPLEX | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
            PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
            PIPE_UNLIMITED_INSTANCES, kBufferBytes, kBufferBytes, 0, &security);
        LocalFree(descriptor);
        if (pipe == INVALID_HANDLE_VALUE) {
            Record(EVENTLOG_ERROR_TYPE, std::string("The settings pipe could not be made: error ") +
                                            std::to_string(GetLastError()) + ".");
            return;
        }
        first = false;
        // A client may connect between the making of the pipe and this call; ERROR_PIPE_CONNECTED
        // then means success.
        if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) {
            CloseHandle(pipe);
            continue;
        }
        // A client that sends nothing holds its own thread, not the pipe.
        std::thread(Serve, pipe, env).detach();
    }
}

}  // namespace

void StartSettingsServer(const std::string& programDirectory)
{
    const std::string dir = DataDirectory();
    // The folder is passed without its trailing separator. The test for empty comes first, since
    // size() - 1 would wrap round.
    if (dir.empty() || !platform::MakeSecuredFolder(dir.substr(0, dir.size() - 1), kDataFolderSecurity))
        Record(EVENTLOG_ERROR_TYPE, "The data folder " + dir + " could not be made with its access list.");
    // A first start after an installation that left the file beside the program.
    const std::string settings = dir + names::kSettingsFile;
    // Only when no settings file is there; TRUE makes the copy fail rather than overwrite one that
    // appeared in between.
    if (GetFileAttributesA(settings.c_str()) == INVALID_FILE_ATTRIBUTES)
        CopyFileA((programDirectory + names::kSettingsFile).c_str(), settings.c_str(), TRUE);

    SettingsServiceEnvironment env;
    env.dataDirectory = dir;
    env.settingsFileName = names::kSettingsFile;
    env.profileOf = [](const std::string& user) { return store::ProfileNameOf(platform::NewSystemRegistry, user); };
    // The thread gets its own copy of env, so this function can return at once.
    std::thread(Listen, env).detach();
}

}  // namespace service
