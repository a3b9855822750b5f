/*
 * Looks up user names, profiles and SIDs in the registry, and picks the settings section and log
 * file name for a user and who counts as administrator. Two profile lists are read: one whose keys
 * are user names, to which a default entry is added, and the NT one keyed by SID. The registry
 * helpers set the root, open one key and close it before returning, so one Registry object can
 * serve several calls in turn. A null Registry or a key that does not open reads as empty.
 */
#include "store/identity.h"

#include <algorithm>
#include <set>

#include <cctype>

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
const char kNtProfileListKey[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";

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

// An empty factory gives null, which the functions below that take a pointer treat as a registry
// with nothing in it.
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

std::vector<std::string> SubkeyNames(Registry* reg, const char* path)
{
    if (reg == nullptr)
        return {};
    reg->SetRootKey(RootKey::LocalMachine);
    if (!reg->OpenKey(path, platform::KeyOpening::Existing))
        return {};
    OpenKeyGuard guard(*reg);
    return reg->GetKeyNames();
}

// The text must be longer than the prefix, so "S-1-" alone fails and a caller has at least one
// character after it.
bool StartsWith(const std::string& text, const char* start)
{
    const std::string prefix = start;
    return text.size() > prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
           });
}

std::string UpperCase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool SameSid(const std::string& a, const std::string& b) { return UpperCase(a) == UpperCase(b); }

bool UserProfilesEnabled(Registry* reg)
{
    if (reg == nullptr)
        return false;
    reg->SetRootKey(RootKey::LocalMachine);
    if (!reg->OpenKey(kLogonKey, platform::KeyOpening::Existing))
        return false;
    OpenKeyGuard guard(*reg);
    // The value's mere presence switches profiles on; its content is not read.
    return reg->ValueExists("UserProfiles");
}

}  // namespace

void ReadRegValue(platform::Registry* reg, platform::RootKey root, const std::string& path, const std::string& name,
                  std::string& text)
{
    // Cleared first, so each early return leaves an empty text; a caller cannot tell a missing
    // value from an empty one.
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
    // ParseInt throws ConversionError for a text that is not a 32-bit integer; it passes on to the
    // caller, with the key closed by the guard.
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

// The name comes back as the profile list spells it, not as userName does. The default is given
// when profiles are switched off or no entry matches.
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
    // SubkeyNames has closed the list's key by the time the loop runs, so ReadRegValue can open
    // each subkey through the same object.
    for (const auto& key : SubkeyNames(reg.get(), kProfileListKey)) {
        std::string dir;
        ReadRegValue(reg.get(), RootKey::LocalMachine, std::string(kProfileListKey) + "\\" + key, "ProfileImagePath",
                     dir);
        if (!dir.empty())
            list.push_back(withDirectories ? key + "=" + dir : key);
    }
    list.push_back(withDirectories ? kDefaultProfileEntry : kDefaultProfile);
}

bool IsSidText(const std::string& text)
{
    if (!StartsWith(text, "S-1-"))
        return false;
    return text.find_first_not_of("0123456789-", 4) == std::string::npos && text.back() != '-';
}

// S-1-5-21- starts the SIDs of local and domain accounts, S-1-12-1- those of cloud directory
// accounts. Built-in service accounts such as S-1-5-18 fail both.
bool IsLogonAccountSid(const std::string& sid)
{
    return IsSidText(sid) && (StartsWith(sid, "S-1-5-21-") || StartsWith(sid, "S-1-12-1-"));
}

std::string ProfileDirectoryName(const platform::RegistryFactory& newRegistry, const std::string& sid)
{
    if (!IsSidText(sid))
        return {};
    const auto reg = NewRegistry(newRegistry);
    std::string dir;
    ReadRegValue(reg.get(), RootKey::LocalMachine, std::string(kNtProfileListKey) + "\\" + sid, "ProfileImagePath",
                 dir);
    while (!dir.empty() && (dir.back() == '\\' || dir.back() == '/'))
        dir.pop_back();
    const auto slash = dir.find_last_of("\\/");
    return slash == std::string::npos ? dir : dir.substr(slash + 1);
}

std::vector<platform::Account> LogonAccounts(const platform::RegistryFactory& newRegistry,
                                             const std::vector<platform::Account>& localAccounts,
                                             const AccountNameOf& nameOf)
{
    std::vector<std::string> sids;
    {
        const auto reg = NewRegistry(newRegistry);
        sids = SubkeyNames(reg.get(), kNtProfileListKey);
    }
    std::vector<platform::Account> accounts;
    std::set<std::string> seen;
    const auto add = [&](const std::string& sid, std::string name) {
        // Insertion into seen doubles as the duplicate test, on upper-cased SIDs. Profiles are
        // added first, so a local account that also has a profile keeps the entry made from the
        // profile list.
        if (!IsLogonAccountSid(sid) || !seen.insert(UpperCase(sid)).second)
            return;
        // The name falls back from the given one to nameOf, then the profile's folder, then the
        // SID itself, so it does not end up empty.
        if (name.empty() && nameOf)
            name = nameOf(sid);
        if (name.empty())
            name = ProfileDirectoryName(newRegistry, sid);
        accounts.push_back({sid, name.empty() ? sid : name, false});
    };
    for (const std::string& sid : sids)
        add(sid, {});
    for (const platform::Account& local : localAccounts)
        add(local.sid, local.name);
    return accounts;
}

bool IsAdministrator(const platform::Account& who, const std::string& admin, const std::string& adminSid)
{
    // Without a SID only names can be compared, and exactly; an empty admin then accepts anyone.
    // With a SID, an empty admin leaves only accounts with administratorsMember set.
    if (who.sid.empty())
        return admin.empty() || admin == who.name;
    if (who.administratorsMember)
        return true;
    if (admin.empty())
        return false;
    // A known adminSid decides alone from here on, so an equal name under another SID does not
    // pass.
    if (!adminSid.empty())
        return SameSid(adminSid, who.sid);
    // An old file's name that Windows no longer resolves: the name as it was stored.
    const auto slash = who.name.find('\\');
    return platform::SameTextLocale(admin, who.name) ||
           (slash != std::string::npos && platform::SameTextLocale(admin, who.name.substr(slash + 1)));
}

const char* GroupMarker(KeyGroup group)
{
    switch (group) {
    case KeyGroup::Password: return "LockPwd";
    case KeyGroup::Hours: return "TimeLimit";
    case KeyGroup::Options: break;
    }
    return "ProfileName";
}

std::string SectionFor(const std::string& section, KeyGroup group,
                       const std::function<bool(const std::string& section, const std::string& key)>& hasKey)
{
    // A user-named section keeps its own password and hours, set or not, as on the 9x family.
    const bool byName = !IsSidText(section);
    if (byName && group != KeyGroup::Options)
        return section;
    // Each group is looked up by its own marker, so a SID section may hold its own password while
    // its hours come from the default section. An empty hasKey gives the default.
    return hasKey && hasKey(section, GroupMarker(group)) ? section : kDefaultProfile;
}

std::string LogFileNameOf(const std::string& section)
{
    if (section.empty() || section == "." || section == ".." || section.size() > 200)
        return {};
    for (const char c : section) {
        // The cast keeps UTF-8 bytes of 0x80 and above from turning negative and so passing for
        // control characters. Slashes are refused because they would lead into another folder.
        if (static_cast<unsigned char>(c) < 32 || std::string("\\/:*?\"<>|").find(c) != std::string::npos)
            return {};
    }
    return section + ".log";
}

}  // namespace store
