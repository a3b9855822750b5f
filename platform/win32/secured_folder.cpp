#include "platform/win32/secured_folder.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>

#include "platform/win32/handles.h"
#include "platform/win32/wide_text.h"

namespace platform {

std::string CommonAppDataDirectory()
{
    wchar_t path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path)))
        return {};
    std::string dir = Narrow(path);
    if (!dir.empty() && dir.back() != '\\')
        dir += '\\';
    return dir;
}

bool ApplyFolderSecurity(const std::string& path, const std::string& sddl)
{
    PSECURITY_DESCRIPTOR made = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(Wide(sddl).c_str(), SDDL_REVISION_1, &made, nullptr))
        return false;
    const OwnedLocal descriptor(made);
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    PSID owner = nullptr;
    bool applied = false;
    GetSecurityDescriptorOwner(descriptor.Get(), &owner, &defaulted);
    if (GetSecurityDescriptorDacl(descriptor.Get(), &present, &dacl, &defaulted) && present) {
        std::wstring name = Wide(path);
        // The owner only where the string names one: a service may give a folder to a group it
        // belongs to (Administrators), which then decides who else gets in.
        const SECURITY_INFORMATION what =
            DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION | (owner ? OWNER_SECURITY_INFORMATION : 0);
        applied = SetNamedSecurityInfoW(&name[0], SE_FILE_OBJECT, what, owner, nullptr, dacl, nullptr) == ERROR_SUCCESS;
    }
    return applied;
}

bool MakeSecuredFolder(const std::string& path, const std::string& sddl, const FolderSecurity& apply)
{
    if (!CreateDirectoryW(Wide(path).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return false;
    // Applied to a folder that was there too: whoever made it first does not keep it.
    return apply(path, sddl);
}

}  // namespace platform
