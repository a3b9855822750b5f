// A folder made with an access list given as a security-descriptor string.
#pragma once

#include <functional>
#include <string>

namespace platform {

// The machine's common application data (CSIDL_COMMON_APPDATA), with a trailing separator;
// empty when the shell does not know it.
std::string CommonAppDataDirectory();

// Sets a folder's or a file's access list from the string, replacing what it inherited, and
// its owner when the string names one.
bool ApplyFolderSecurity(const std::string& path, const std::string& sddl);

// The seam a test watches: Windows keeps the list, Wine keeps nothing of it.
using FolderSecurity = std::function<bool(const std::string& path, const std::string& sddl)>;

// Creates the folder when missing, then gives it the access list. False when either failed.
bool MakeSecuredFolder(const std::string& path, const std::string& sddl,
                       const FolderSecurity& apply = ApplyFolderSecurity);

}  // namespace platform
