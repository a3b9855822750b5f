#include "service/data_folder.h"

#include "common/names.h"
#include "platform/files.h"
#include "platform/win32/secured_folder.h"

namespace service {

std::string DataDirectory()
{
    const std::string common = platform::CommonAppDataDirectory();
    return common.empty() ? std::string() : common + names::kDataFolder + "\\";
}

bool SecurePrivateFile(const std::string& path, const platform::FolderSecurity& apply)
{
    return apply(path, kPrivateFileSecurity);
}

bool PrepareDataFolder(const std::string& programDirectory, const platform::FolderSecurity& apply)
{
    const std::string dir = DataDirectory();
    if (dir.empty())
        return false;
    const bool secured = platform::MakeSecuredFolder(dir.substr(0, dir.size() - 1), kDataFolderSecurity, apply);
    // A first start after an installation that left the file beside the program.
    platform::FileSystem& files = platform::SystemFiles();
    const std::string settings = dir + names::kSettingsFile;
    if (files.GetAttributes(settings) == platform::kInvalidAttributes)
        files.CopyOver(programDirectory + names::kSettingsFile, settings);
    // Its password hashes are for the service alone: users get the file through it.
    if (files.GetAttributes(settings) != platform::kInvalidAttributes)
        SecurePrivateFile(settings, apply);
    return secured;
}

}  // namespace service
