#include "service/program/session_launch.h"

#include <sddl.h>
#include <userenv.h>
#include <wtsapi32.h>


#include "common/names.h"
#include "platform/win32/accounts_win32.h"
#include "platform/win32/wide_text.h"

namespace service {

namespace {

const char kDesktop[] = "WinSta0\\Default";
const char kSystemOnly[] = "D:P(A;;GA;;;SY)";
// PROCESS_ALL_ACCESS and THREAD_ALL_ACCESS alike, from Vista on.
const char kAllRights[] = "0x1fffff";
// The copy gets the user's environment alone, and none of the service's handles.
constexpr BOOL kWithoutServiceEnvironment = FALSE;
constexpr BOOL kWithoutServiceHandles = FALSE;

// The owner is SYSTEM, not the user, and OWNER RIGHTS takes from the owner the READ_CONTROL and
// WRITE_DAC an owner has unasked. Protected, so nothing inherited adds to it.
std::string CopySecurity(HANDLE userToken, const char* userRights, const char* labelPolicy)
{
    // Every specific right, spelled out: how a generic one in an entry is mapped is then
    // nobody's guess (Wine keeps it unmapped).
    std::string sddl = std::string("O:SYG:SYD:P(A;;") + kAllRights + ";;;SY)(A;;" + kAllRights + ";;;BA)";
    const std::string sid = platform::TokenSid(userToken);
    if (!sid.empty())
        sddl += std::string("(A;;") + userRights + ";;;" + sid + ")";
    sddl += std::string("(A;;") + userRights + ";;;OW)";
    return sddl + "S:(ML;;" + labelPolicy + ";;;" + kCopyIntegrity + ")";
}

// A security descriptor from its string, in LocalAlloc memory.
platform::OwnedLocal SecurityFromText(const std::string& sddl)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(platform::Wide(sddl).c_str(), SDDL_REVISION_1,
                                                              &descriptor, nullptr))
        return platform::OwnedLocal(nullptr);
    return platform::OwnedLocal(descriptor);
}

// A copy of the user's token at the copy's integrity level (raising it takes SeTcbPrivilege,
// which LocalSystem holds); none, with the error, where Windows refuses, and the copy then runs
// at its user's level.
platform::OwnedHandle RaisedToken(HANDLE userToken, DWORD& error)
{
    HANDLE copy = nullptr;
    if (!DuplicateTokenEx(userToken, MAXIMUM_ALLOWED, nullptr, SecurityIdentification, TokenPrimary, &copy)) {
        error = GetLastError();
        return {};
    }
    platform::OwnedHandle raised(copy);
    PSID level = nullptr;
    if (!ConvertStringSidToSidW(platform::Wide(kCopyIntegrity).c_str(), &level)) {
        error = GetLastError();
        return {};
    }
    const platform::OwnedLocal heldLevel(level);
    TOKEN_MANDATORY_LABEL label{};
    label.Label.Sid = level;
    label.Label.Attributes = SE_GROUP_INTEGRITY;
    if (!SetTokenInformation(raised.Get(), TokenIntegrityLevel, &label, sizeof label + GetLengthSid(level))) {
        error = GetLastError();
        return {};
    }
    return raised;
}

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
    const std::string sid = platform::TokenSid(userToken);
    if (sid.empty())
        return kSystemOnly;
    // FILE_GENERIC_READ, FILE_WRITE_DATA and FILE_WRITE_ATTRIBUTES: GENERIC_WRITE would bring
    // FILE_CREATE_PIPE_INSTANCE with it.
    return std::string("D:P(A;;GA;;;SY)(A;;0x12018b;;;") + sid + ")";
}

std::string CopyProcessSecurity(HANDLE userToken)
{
    // SYNCHRONIZE, READ_CONTROL, PROCESS_QUERY_LIMITED_INFORMATION: the copy itself needs none
    // of it (its own handle is the pseudo-handle, which has every right).
    return CopySecurity(userToken, "0x121000", "NWNR");
}

std::string CopyThreadSecurity(HANDLE userToken)
{
    // SYNCHRONIZE, READ_CONTROL, THREAD_QUERY_LIMITED_INFORMATION.
    return CopySecurity(userToken, "0x120800", "NW");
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
    const platform::OwnedHandle raised = RaisedToken(userToken, launched.integrityError);
    // Without its access list a copy would be its user's to end: none is started without.
    const platform::OwnedLocal processSecurity = SecurityFromText(CopyProcessSecurity(userToken));
    const platform::OwnedLocal threadSecurity = SecurityFromText(CopyThreadSecurity(userToken));
    if (!processSecurity || !threadSecurity) {
        launched.error = GetLastError();
        return launched;
    }
    SECURITY_ATTRIBUTES processAttributes{sizeof processAttributes, processSecurity.Get(), FALSE};
    SECURITY_ATTRIBUTES threadAttributes{sizeof threadAttributes, threadSecurity.Get(), FALSE};
    if (!CreateProcessAsUserW(raised ? raised.Get() : userToken, programPath.c_str(), &commandLine[0],
                              &processAttributes, &threadAttributes, kWithoutServiceHandles, CREATE_UNICODE_ENVIRONMENT,
                              environment.Get(), folder.c_str(), &startup, &info)) {
        launched.error = GetLastError();
        return launched;
    }
    const platform::OwnedHandle thread(info.hThread);
    launched.process.Reset(info.hProcess);
    launched.processId = info.dwProcessId;
    return launched;
}

}  // namespace service
