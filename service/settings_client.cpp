/*
 * Sends one request to the service over its named pipe and returns the whole answer, or throws
 * when there is none. SendSettingsRequest first gets a pipe, retrying for about five seconds, then
 * has ServedByTheService check who is at the other end, and only then writes. The two functions
 * after it find the data folder and the user's name, and give an empty string on failure.
 */
#include "service/settings_client.h"

#include <windows.h>

#include <stdexcept>

#include "common/names.h"
#include "platform/win32/secured_folder.h"
#include "service/data_folder.h"
#include "service/service_names.h"
#include "service/settings_service.h"

namespace service {

namespace {

constexpr DWORD kBusyWaitMs = 5000;
const char kNoAnswer[] = "The Vardex service does not answer: nothing was saved.";

// The pipe's server is the running Vardex service: another program that made a pipe of the
// name while the service was stopped would be handed typed passwords.
bool ServedByTheService(HANDLE pipe)
{
    ULONG server = 0;
    if (!GetNamedPipeServerProcessId(pipe, &server))
        return false;
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!manager)
        return false;
    SERVICE_STATUS_PROCESS status{};
    DWORD size = 0;
    SC_HANDLE found = OpenServiceA(manager, names::kServiceName, SERVICE_QUERY_STATUS);
    const bool known = found && QueryServiceStatusEx(found, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status),
                                                     sizeof status, &size);
    if (found)
        CloseServiceHandle(found);
    CloseServiceHandle(manager);
    return known && status.dwCurrentState == SERVICE_RUNNING && status.dwProcessId == server;
}

}  // namespace

std::string SendSettingsRequest(const std::string& request)
{
    // No FILE_APPEND_DATA: the pipe's access list does not give it to users.
    const DWORD access = GENERIC_READ | FILE_WRITE_DATA | FILE_WRITE_ATTRIBUTES;
    HANDLE pipe = INVALID_HANDLE_VALUE;
    const ULONGLONG until = GetTickCount64() + kBusyWaitMs;
    for (;;) {
        // SECURITY_IDENTIFICATION lets the server learn who the caller is but not act as that
        // user.
        pipe = CreateFileA(names::kSettingsPipe, access, 0, nullptr, OPEN_EXISTING,
                           SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
        if (pipe != INVALID_HANDLE_VALUE)
            break;
        const DWORD error = GetLastError();
        // A busy pipe and one that does not exist yet are both retried until the deadline; any
        // other error ends the attempt at once.
        if ((error != ERROR_PIPE_BUSY && error != ERROR_FILE_NOT_FOUND) || GetTickCount64() >= until)
            throw std::runtime_error(kNoAnswer);
        if (error == ERROR_PIPE_BUSY)
            WaitNamedPipeA(names::kSettingsPipe, 200);
        else
            Sleep(100);
    }
    // A client's end opens in byte mode. Message mode is needed for ReadFile to report
    // ERROR_MORE_DATA, which is how the loop below knows that an answer goes on.
    DWORD mode = PIPE_READMODE_MESSAGE;
    std::string answer;
    DWORD written = 0;
    bool ok = ServedByTheService(pipe) && SetNamedPipeHandleState(pipe, &mode, nullptr, nullptr) &&
              WriteFile(pipe, request.data(), static_cast<DWORD>(request.size()), &written, nullptr) &&
              written == request.size();
    while (ok) {
        char buffer[4096];
        DWORD read = 0;
        const BOOL done = ReadFile(pipe, buffer, sizeof buffer, &read, nullptr);
        // Appended even when the read reports failure: an answer of 5000 bytes comes as 4096 with
        // ERROR_MORE_DATA, then 904 with success.
        answer.append(buffer, read);
        if (done)
            break;
        ok = GetLastError() == ERROR_MORE_DATA;
    }
    CloseHandle(pipe);
    if (!ok)
        throw std::runtime_error(kNoAnswer);
    return answer;
}

std::string DataDirectory()
{
    const std::string common = platform::CommonAppDataDirectory();
    return common.empty() ? std::string() : common + kDataFolderName + "\\";
}

std::string WindowsUserName()
{
    char name[257] = {};
    DWORD size = sizeof name;
    return GetUserNameA(name, &size) ? std::string(name) : std::string();
}

}  // namespace service
