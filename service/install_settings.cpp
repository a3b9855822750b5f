/*
 * Checks the settings left by an installation and merges the accepted ones into the settings
 * file's text. ApplyInstallSettings works purely in memory, and ApplyInstallSettingsToFile wraps
 * it with the read and the replacement on disk. Each value is judged by itself, so a refused one
 * does not hold back the other.
 */
#include "service/install_settings.h"

#include "common/names.h"
#include "service/settings_rules.h"
#include "service/settings_service.h"
#include "store/identity.h"
#include "store/memory_file.h"
#include "store/settings_file.h"

namespace service {

AppliedInstallSettings ApplyInstallSettings(const std::string& content, const InstallSettings& given,
                                            const SidOfName& sidOf)
{
    AppliedInstallSettings applied;
    store::MemoryFile file(names::kSettingsFile, content);
    store::SettingsFile store(names::kSettingsFile, store::Scrambling::Scrambled, file);
    if (given.admin) {
        const std::string& admin = *given.admin;
        // A SID is taken as it stands and a name goes through sidOf. The result is tested again
        // below, so a resolver's answer that is no SID is refused and never stored.
        const std::string sid = store::IsSidText(admin)   ? admin
                                : admin.empty() || !sidOf ? std::string()
                                                          : sidOf(admin);
        if (store::IsSidText(sid))
            store.WriteString(kGlobalSection, "Admin", sid);
        else
            applied.refused.push_back(std::string(kInstallAdminValue) + ": no account is named \"" + admin + "\"");
    }
    if (given.lockAtStartup) {
        const std::string& lock = *given.lockAtStartup;
        if (lock == "0" || lock == "1")
            store.WriteString(store::kDefaultProfile, "StartUp", lock);
        else
            applied.refused.push_back(std::string(kInstallLockAtStartupValue) + ": \"" + lock +
                                      "\" is neither 0 nor 1");
    }
    applied.content = file.Content();
    return applied;
}

std::vector<std::string> ApplyInstallSettingsToFile(platform::FileSystem& files, const std::string& fileName,
                                                    const InstallSettings& given, const SidOfName& sidOf, bool& written)
{
    written = false;
    const std::string current = files.ReadAll(fileName);
    const AppliedInstallSettings applied = ApplyInstallSettings(current, given, sidOf);
    // Equal text means no write at all. The flag is set after the replacement, so it stays false
    // if ReplaceFile throws.
    if (applied.content != current) {
        ReplaceFile(files, fileName, applied.content);
        written = true;
    }
    return applied.refused;
}

}  // namespace service
