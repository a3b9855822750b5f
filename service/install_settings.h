// The first settings an installation package leaves for the service: an administrator passes
// them to the package as public properties, the package writes them as plain registry values
// under kInstallSettingsKey, and the service checks them and writes them into its settings file
// at its next start, then deletes them. The package never runs a command built from them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"

namespace service {

// Under HKEY_LOCAL_MACHINE, which only administrators and SYSTEM may write.
inline constexpr char kInstallSettingsKey[] = "SOFTWARE\\Vardex\\Install";
inline constexpr char kInstallAdminValue[] = "Admin";
inline constexpr char kInstallLockAtStartupValue[] = "LockAtStartup";

struct InstallSettings {
    // The administrator: a SID, or an account name.
    std::optional<std::string> admin;
    // "1": the copies lock at start for every account that has no options of its own; "0": they
    // do not.
    std::optional<std::string> lockAtStartup;

    bool Empty() const { return !admin && !lockAtStartup; }
};

struct AppliedInstallSettings {
    // The settings file with every accepted value written.
    std::string content;
    // The registry value's name and why, for each value that was not written.
    std::vector<std::string> refused;
};

// An account name's SID as text; empty for a name Windows does not know.
using SidOfName = std::function<std::string(const std::string& name)>;

// Writes the accepted values into content (the settings file, scrambled) with the settings
// store's own writes: "Admin" always as a SID, so that a name is resolved once, here; "StartUp"
// of ".Default". A value that is none of these forms is refused and changes nothing.
AppliedInstallSettings ApplyInstallSettings(const std::string& content, const InstallSettings& given,
                                            const SidOfName& sidOf);

// ApplyInstallSettings on the settings file itself, replaced whole and only when something
// changed; written tells which. The refusals, as above. Throws platform::FileError when the
// file cannot be read or replaced: it is then as it was.
std::vector<std::string> ApplyInstallSettingsToFile(platform::FileSystem& files, const std::string& fileName,
                                                    const InstallSettings& given, const SidOfName& sidOf,
                                                    bool& written);

}  // namespace service
