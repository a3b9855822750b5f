#include "store/identity.h"

#include <algorithm>

#include "platform/text.h"
#include "store/convert.h"

namespace store {

const char kDefaultProfile[] = ".Default";

namespace {

using platform::Registry;
using platform::RootKey;
using platform::ValueKind;

const char kControlKey[] = "System\\CurrentControlSet\\Control";
const char kLogonKey[] = "Network\\Logon";
const char kProfileListKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\ProfileList";
const char kDefaultProfileEntry[] = ".Default=#";

// Leaves the registry object with no key open, also when a conversion error passes through.
class OpenKeyGuard {
public:
    explicit OpenKeyGuard(Registry& reg) : reg_(reg) {}
    ~OpenKeyGuard() { reg_.CloseKey(); }
    OpenKeyGuard(const OpenKeyGuard&) = delete;
    OpenKeyGuard& operator=(const OpenKeyGuard&) = delete;

private:
    Registry& reg_;
};

std::unique_ptr<Registry> NewRegistry(const platform::RegistryFactory& newRegistry)
{
    return newRegistry ? newRegistry() : nullptr;
}

std::string ValueText(Registry& reg, const std::string& name)
{
    switch (reg.GetDataKind(name)) {
    case ValueKind::String:
    case ValueKind::ExpandString: return reg.ReadString(name);
    case ValueKind::Integer: return std::to_string(reg.ReadInteger(name));
    default: return {};
    }
}

std::string TrimSpaces(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string NamePart(const std::string& entry) { return entry.substr(0, entry.find('=')); }

std::vector<std::string> ProfileKeyNames(Registry* reg)
{
    if (reg == nullptr)
        return {};
    reg->SetRootKey(RootKey::LocalMachine);
    if (!reg->OpenKey(kProfileListKey, platform::KeyOpening::Existing))
        return {};
    OpenKeyGuard guard(*reg);
    return reg->GetKeyNames();
}

bool UserProfilesEnabled(Registry* reg)
{
    if (reg == nullptr)
        return false;
    reg->SetRootKey(RootKey::LocalMachine);
    if (!reg->OpenKey(kLogonKey, platform::KeyOpening::Existing))
        return false;
    OpenKeyGuard guard(*reg);
    return reg->ValueExists("UserProfiles");
}

}  // namespace

void ReadRegValue(platform::Registry* reg, platform::RootKey root, const std::string& path, const std::string& name,
                  std::string& text)
{
    text.clear();
    if (reg == nullptr)
        return;
    reg->SetRootKey(root);
    if (!reg->OpenKey(path, platform::KeyOpening::Existing))
        return;
    OpenKeyGuard guard(*reg);
    if (reg->ValueExists(name))
        text = ValueText(*reg, name);
}

void WriteRegValue(platform::Registry* reg, platform::RootKey root, const std::string& path, const std::string& name,
                   const std::string& text, int kind)
{
    if (reg == nullptr)
        return;
    reg->SetRootKey(root);
    if (!reg->OpenKey(path, platform::KeyOpening::CreateIfMissing))
        return;
    OpenKeyGuard guard(*reg);
    // Write failures are as silent as a key that cannot be opened.
    switch (kind) {
    case kRegString: reg->WriteString(name, text); break;
    case kRegExpandString: reg->WriteExpandString(name, text); break;
    case kRegInteger: reg->WriteInteger(name, store::ParseInt(text)); break;
    default: break;
    }
}

std::string GetCurrentUserName(const platform::RegistryFactory& newRegistry)
{
    const auto reg = NewRegistry(newRegistry);
    std::string name;
    ReadRegValue(reg.get(), RootKey::LocalMachine, kControlKey, "Current User", name);
    name = TrimSpaces(name);
    return name.empty() ? kDefaultProfile : name;
}

std::string ProfileNameOf(const platform::RegistryFactory& newRegistry, const std::string& userName)
{
    std::vector<std::string> profiles;
    GetUserProfiles(newRegistry, profiles, ProfileEntries::WithDirectories);
    const auto found = std::find_if(profiles.begin(), profiles.end(), [&](const std::string& entry) {
        return platform::SameTextLocale(NamePart(entry), userName);
    });
    const auto reg = NewRegistry(newRegistry);
    if (!UserProfilesEnabled(reg.get()) || found == profiles.end())
        return kDefaultProfile;
    return NamePart(*found);
}

void GetUserProfiles(const platform::RegistryFactory& newRegistry, std::vector<std::string>& list,
                     ProfileEntries entries)
{
    const bool withDirectories = entries == ProfileEntries::WithDirectories;
    // A vector has no change notifications to hold; callers showing it refresh once afterwards.
    list.clear();
    const auto reg = NewRegistry(newRegistry);
    for (const auto& key : ProfileKeyNames(reg.get())) {
        std::string dir;
        ReadRegValue(reg.get(), RootKey::LocalMachine, std::string(kProfileListKey) + "\\" + key, "ProfileImagePath",
                     dir);
        if (!dir.empty())
            list.push_back(withDirectories ? key + "=" + dir : key);
    }
    list.push_back(withDirectories ? kDefaultProfileEntry : kDefaultProfile);
}

}  // namespace store
