#include "service/program/session_launch.h"

#include <sddl.h>
#include <userenv.h>
#include <wtsapi32.h>

#include <vector>

#include "common/names.h"
#include "platform/win32/wide_text.h"

namespace service {

namespace {

const char kDesktop[] = "WinSta0\\Default";
const char kSystemOnly[] = "D:P(A;;GA;;;SY)";
// The copy gets the user's environment alone, and none of the service's handles.
constexpr BOOL kWithoutServiceEnvironment = FALSE;
constexpr BOOL kWithoutServiceHandles = FALSE;

}  // namespace

platform::OwnedHandle UserToken(DWORD session)
{
    HANDLE token = nullptr;
    if (!WTSQueryUserToken(session, &token))
        return {};
    const platform::OwnedHandle queried(token);
    HANDLE primary = nullptr;
    if (!DuplicateTokenEx(queried.Get(), MAXIMUM_ALLOWED, nullptr, SecurityIdentification, TokenPrimary, &primary))
        return {};
    return platform::OwnedHandle(primary);
}

std::string SessionPipeSecurity(HANDLE userToken)
{
    DWORD size = 0;
    GetTokenInformation(userToken, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (size == 0 || !GetTokenInformation(userToken, TokenUser, buffer.data(), size, &size))
        return kSystemOnly;
    wchar_t* text = nullptr;
    if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text))
        return kSystemOnly;
    const platform::OwnedLocal sid(text);
    // FILE_GENERIC_READ, FILE_WRITE_DATA and FILE_WRITE_ATTRIBUTES: GENERIC_WRITE would bring
    // FILE_CREATE_PIPE_INSTANCE with it.
    return std::string("D:P(A;;GA;;;SY)(A;;0x12018b;;;") + platform::Narrow(text) + ")";
}

Launched LaunchAsUser(HANDLE userToken, const std::string& program, const std::string& directory)
{
    void* block = nullptr;
    // Without the user's own environment the copy still runs, with the service's.
    const platform::OwnedEnvironment environment(
        CreateEnvironmentBlock(&block, userToken, kWithoutServiceEnvironment) ? block : nullptr);
    // The word makes the copy take its order from this process's pipe, and lock without one.
    std::wstring commandLine = platform::Wide("\"" + program + "\" " + names::kServiceStartWord);
    const std::wstring programPath = platform::Wide(program);
    const std::wstring folder = platform::Wide(directory);
    std::wstring desktop = platform::Wide(kDesktop);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.lpDesktop = &desktop[0];
    PROCESS_INFORMATION info{};
    Launched launched;
    if (!CreateProcessAsUserW(userToken, programPath.c_str(), &commandLine[0], nullptr, nullptr, kWithoutServiceHandles,
                              CREATE_UNICODE_ENVIRONMENT, environment.Get(), folder.c_str(), &startup, &info)) {
        launched.error = GetLastError();
        return launched;
    }
    const platform::OwnedHandle thread(info.hThread);
    launched.process.Reset(info.hProcess);
    launched.processId = info.dwProcessId;
    return launched;
}

}  // namespace service
