/*
 * Sends one request over a message pipe and collects one answer, with a new connection for each
 * call. The connection is retried for a limited time, then the process behind the pipe is compared
 * with the one the service manager reports, and only then is the request written. Every failure on
 * the way ends in the same exception, so a returned string is a complete answer.
 */
#include "service/client/settings_client.h"

#include <windows.h>

#include <stdexcept>

#include "common/names.h"
#include "platform/win32/handles.h"
#include "platform/win32/wide_text.h"

namespace service {

namespace {

// The limit for all attempts together, not for a single wait.
constexpr DWORD kBusyWaitMs = 5000;
const char kNoAnswer[] = "The Vardex service does not answer: nothing was saved.";

// The pipe's server is the running Vardex service: another program that made a pipe of the
// name while the service was stopped would be handed typed passwords.
bool ServedByTheService(HANDLE pipe)
{
    // Two independent sources must agree: the pipe names its server's process, and the service
    // manager names the service's.
    ULONG server = 0;
    if (!GetNamedPipeServerProcessId(pipe, &server))
        return false;
    const platform::OwnedService manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager)
        return false;
    SERVICE_STATUS_PROCESS status{};
    DWORD size = 0;
    const platform::OwnedService found(
        OpenServiceW(manager.Get(), platform::Wide(names::kServiceName).c_str(), SERVICE_QUERY_STATUS));
    const bool known = found && QueryServiceStatusEx(found.Get(), SC_STATUS_PROCESS_INFO,
                                                     reinterpret_cast<BYTE*>(&status), sizeof status, &size);
    // The state must be exactly running, so a service still starting or already stopping is
    // refused.
    return known && status.dwCurrentState == SERVICE_RUNNING && status.dwProcessId == server;
}

}  // namespace

std::string SendSettingsRequest(const std::string& request)
{
    // No FILE_APPEND_DATA: the pipe's access list does not give it to users.
    const DWORD access = GENERIC_READ | FILE_WRITE_DATA | FILE_WRITE_ATTRIBUTES;
    const std::wstring pipeName = platform::Wide(names::kSettingsPipe);
    platform::OwnedHandle pipe;
    const ULONGLONG until = GetTickCount64() + kBusyWaitMs;
    for (;;) {
        pipe.Reset(CreateFileW(pipeName.c_str(), access, 0, nullptr, OPEN_EXISTING,
                               SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
        if (pipe)
            break;
        const DWORD error = GetLastError();
        if ((error != ERROR_PIPE_BUSY && error != ERROR_FILE_NOT_FOUND) || GetTickCount64() >= until)
            throw std::runtime_error(kNoAnswer);
        if (error == ERROR_PIPE_BUSY)
            WaitNamedPipeW(pipeName.c_str(), 200);
        else
            Sleep(100);
    }
    // Messages can be read as units only after this switch, which is why the handle was opened
    // with FILE_WRITE_ATTRIBUTES.
    DWORD mode = PIPE_READMODE_MESSAGE;
    std::string answer;
    DWORD written = 0;
    // The order matters: && stops at the first failure, so the request, which may hold a password,
    // is not written until the server has been identified.
    bool ok = ServedByTheService(pipe.Get()) && SetNamedPipeHandleState(pipe.Get(), &mode, nullptr, nullptr) &&
              WriteFile(pipe.Get(), request.data(), static_cast<DWORD>(request.size()), &written, nullptr) &&
              written == request.size();
    // An answer longer than the buffer comes in pieces, each but the last failing with
    // ERROR_MORE_DATA although its bytes are valid. One of 10000 bytes takes three reads: 4096,
    // 4096 and 1808. Any other error ends the loop with ok false.
    while (ok) {
        char buffer[4096];
        DWORD read = 0;
        const BOOL done = ReadFile(pipe.Get(), buffer, sizeof buffer, &read, nullptr);
        answer.append(buffer, read);
        if (done)
            break;
        ok = GetLastError() == ERROR_MORE_DATA;
    }
    if (!ok)
        throw std::runtime_error(kNoAnswer);
    return answer;
}

std::string WindowsUserName()
{
    // Windows user names have at most 256 characters; the last place is for the terminator.
    wchar_t name[257] = {};
    DWORD size = 257;
    return GetUserNameW(name, &size) ? platform::Narrow(name) : std::string();
}

}  // namespace service
