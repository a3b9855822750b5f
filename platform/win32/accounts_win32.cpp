#include "platform/win32/accounts_win32.h"

#include <lm.h>
#include <sddl.h>

#include "platform/win32/handles.h"
#include "platform/win32/wide_text.h"

namespace platform {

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

// Membership counts whether or not the group is enabled in this token: an administrator's
// programs run with a filtered token, where the group is there for denial only.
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

std::string SidText(PSID sid)
{
    wchar_t* text = nullptr;
    if (!ConvertSidToStringSidW(sid, &text))
        return {};
    const OwnedLocal owned(text);
    return Narrow(text);
}

std::wstring ComputerName()
{
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    return GetComputerNameW(name, &size) ? std::wstring(name, size) : std::wstring();
}

std::string NameOfSid(PSID sid)
{
    wchar_t name[256] = {};
    wchar_t domain[256] = {};
    DWORD nameSize = 256;
    DWORD domainSize = 256;
    SID_NAME_USE use{};
    if (!LookupAccountSidW(nullptr, sid, name, &nameSize, domain, &domainSize, &use) || name[0] == L'\0')
        return {};
    const std::wstring own = ComputerName();
    if (domain[0] == L'\0' || CompareStringOrdinal(domain, -1, own.c_str(), -1, TRUE) == CSTR_EQUAL)
        return Narrow(name);
    return Narrow(std::wstring(domain) + L"\\" + name);
}

}  // namespace

std::string TokenSid(HANDLE token)
{
    const std::vector<BYTE> buffer = TokenInformation(token, TokenUser);
    return buffer.empty() ? std::string() : SidText(reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid);
}

Account TokenAccount(HANDLE token)
{
    Account account;
    const std::vector<BYTE> buffer = TokenInformation(token, TokenUser);
    if (buffer.empty())
        return account;
    const PSID sid = reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid;
    account.sid = SidText(sid);
    account.name = NameOfSid(sid);
    account.administratorsMember = InAdministrators(token);
    return account;
}

Account ProcessAccount()
{
    HANDLE opened = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &opened))
        return {};
    const OwnedHandle token(opened);
    return TokenAccount(token.Get());
}

std::string AccountNameOfSid(const std::string& sid)
{
    PSID binary = nullptr;
    if (!ConvertStringSidToSidW(Wide(sid).c_str(), &binary))
        return {};
    const OwnedLocal owned(binary);
    return NameOfSid(binary);
}

std::string SidOfAccountName(const std::string& name)
{
    if (name.empty())
        return {};
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD sidSize = sizeof sid;
    wchar_t domain[256] = {};
    DWORD domainSize = 256;
    SID_NAME_USE use{};
    if (!LookupAccountNameW(nullptr, Wide(name).c_str(), sid, &sidSize, domain, &domainSize, &use) ||
        use != SidTypeUser)
        return {};
    return SidText(sid);
}

std::vector<Account> LocalAccounts()
{
    std::vector<Account> accounts;
    DWORD resume = 0;
    NET_API_STATUS status;
    do {
        BYTE* buffer = nullptr;
        DWORD read = 0;
        DWORD total = 0;
        status = NetUserEnum(nullptr, 0, FILTER_NORMAL_ACCOUNT, &buffer, MAX_PREFERRED_LENGTH, &read, &total, &resume);
        if (status != NERR_Success && status != ERROR_MORE_DATA)
            break;
        const auto* users = reinterpret_cast<const USER_INFO_0*>(buffer);
        for (DWORD i = 0; users && i < read; ++i) {
            const std::string name = Narrow(users[i].usri0_name);
            const std::string sid = SidOfAccountName(name);
            if (!sid.empty())
                accounts.push_back({sid, name, false});
        }
        if (buffer)
            NetApiBufferFree(buffer);
    } while (status == ERROR_MORE_DATA);
    return accounts;
}

}  // namespace platform
