/*
 * Decides which settings a peer may change and builds the new file text in memory. PlanSave takes
 * the differences between the current and the wanted text from ChangedKeys, puts each one to
 * MayChange, and applies them only if none is refused. WithoutPasswords makes the copy in which
 * kHiddenPassword replaces each set password, and ChangedKeys recognises that text when it comes
 * back. KeysOf supplies the list of keys to both.
 */
#include "service/settings_rules.h"

#include <set>
#include <utility>

#include "common/names.h"
#include "store/file_text.h"
#include "store/identity.h"
#include "store/line_codec.h"
#include "store/memory_file.h"
#include "store/settings_file.h"

namespace service {

const char kGlobalSection[] = "";

namespace {

constexpr auto kScrambled = store::Scrambling::Scrambled;
constexpr char kListStart = 3;
constexpr char kListEnd = 4;

// The profile's own keys; its working hours ("LeftTimeBound", "RightTimeBound", "TimeLimit",
// "WeekHours", "DailyAllowance") are not among them.
const char* const kOwnKeys[] = {"ProfileName", "Name",     "LockPwd", "TimeOut", "PowerMode",
                                "LockStyle",   "ShutDown", "StartUp", "LogFile", "Text"};

// Folds ASCII letters only, whatever the locale; bytes above 127 must match exactly.
std::string Folded(const std::string& text)
{
    std::string out = text;
    for (char& c : out) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

bool SameName(const std::string& a, const std::string& b) { return Folded(a) == Folded(b); }

std::string TrimLeft(const std::string& s)
{
    std::size_t first = 0;
    // The cast matters: with a signed char, bytes above 127 would be negative and be trimmed as
    // blanks.
    while (first < s.size() && static_cast<unsigned char>(s[first]) <= 32)
        ++first;
    return s.substr(first);
}

std::string Trim(const std::string& s)
{
    std::string t = TrimLeft(s);
    while (!t.empty() && static_cast<unsigned char>(t.back()) <= 32)
        t.pop_back();
    return t;
}

}  // namespace

std::vector<FileKey> KeysOf(const std::string& content)
{
    std::vector<FileKey> keys;
    // Holds folded names, so "[Ann] Text" and "[ANN] TEXT" give one entry, spelled as it first
    // appeared.
    std::set<std::pair<std::string, std::string>> seen;
    bool inSection = false;
    bool inList = false;
    std::string section;
    for (const std::string& line : store::DecodeFileLines(store::DecodeLines(content, kScrambled))) {
        // Lines inside a list are content, so one reading "a=b" or "[x]" is not taken for a key or
        // a section.
        if (inList) {
            if (line.size() == 1 && line[0] == kListEnd)
                inList = false;
            continue;
        }
        const std::string trimmed = Trim(line);
        // For "[Ann]" close is 4, and the section is the three characters from index 1.
        const std::size_t close = trimmed.find(']', 1);
        if (!trimmed.empty() && trimmed[0] == '[' && close != std::string::npos) {
            section = trimmed.substr(1, close - 1);
            inSection = true;
        } else if (inSection) {
            // Only the left side is trimmed, because blanks at the end belong to the value.
            const std::string keyLine = TrimLeft(line);
            const std::size_t equals = keyLine.find('=');
            if (equals != std::string::npos && equals > 0) {
                const std::string key = keyLine.substr(0, equals);
                const bool list = keyLine.substr(equals + 1) == std::string(1, kListStart);
                if (seen.insert({Folded(section), Folded(key)}).second)
                    keys.push_back({section, key, list});
            }
        }
        // Tested on every line outside a list, whether or not it gave a key, so list content is
        // skipped even before the first section.
        if (line.find(kListStart) != std::string::npos)
            inList = true;
    }
    return keys;
}


bool ActsAsAdministrator(const Peer& peer, const std::string& admin, const std::string& adminProfile)
{
    // Users known by name: any member of Administrators too, as the service always had it.
    if (!store::IsSidText(peer.profile))
        return admin.empty() || peer.administratorsMember || SameName(admin, peer.userName);
    const std::string adminSid = store::IsSidText(adminProfile) ? adminProfile : std::string();
    return store::IsAdministrator({peer.profile, peer.userName, peer.administratorsMember}, admin, adminSid);
}

bool MayChange(const Peer& peer, const std::string& admin, const std::string& adminProfile, const std::string& section,
               const std::string& key)
{
    if (ActsAsAdministrator(peer, admin, adminProfile))
        return true;
    // The global section is left to the administrator, and so is any section other than the peer's
    // own profile.
    if (section.empty() || !SameName(section, peer.profile))
        return false;
    // A profile the administrator shares: its password is the administrator's.
    if (SameName(key, "LockPwd") && SameName(section, adminProfile))
        return false;
    for (const char* own : kOwnKeys) {
        if (SameName(key, own))
            return true;
    }
    return false;
}

bool MayChangeBootOptions(const Peer& peer, const std::string& admin, const std::string& adminProfile)
{
    // Unlike ActsAsAdministrator, an empty admin gives no right here: only members of
    // Administrators then pass.
    return peer.administratorsMember ||
           (!admin.empty() && (admin == peer.userName || (!adminProfile.empty() && adminProfile == peer.profile)));
}

bool MayClearLog(const Peer& peer, const std::string& admin, const std::string& logProfile,
                 const std::string& adminProfile)
{
    return SameName(logProfile, peer.profile) || ActsAsAdministrator(peer, admin, adminProfile);
}

// SYSTEM and Administrators get full access, while the user can read the log but not write to it.
std::string LogFileSecurity(const std::string& sid) { return "D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FR;;;" + sid + ")"; }

bool IsPlainProfileName(const std::string& profile) { return !store::LogFileNameOf(profile).empty(); }

std::vector<KeyChange> ChangedKeys(const std::string& current, const std::string& wanted)
{
    store::MemoryFile currentFile(names::kSettingsFile, current);
    store::MemoryFile wantedFile(names::kSettingsFile, wanted);
    store::SettingsFile before(names::kSettingsFile, kScrambled, currentFile);
    store::SettingsFile after(names::kSettingsFile, kScrambled, wantedFile);

    // The program reads a missing key as an empty value and a missing list as an empty one:
    // writing those where nothing was changes nothing.
    std::vector<KeyChange> changes;
    // Only keys present in the wanted text are compared, so leaving a key out neither deletes nor
    // changes it.
    for (const FileKey& seen : KeysOf(wanted)) {
        KeyChange change{seen.section, seen.key, seen.list, {}, {}};
        if (seen.list) {
            after.ReadStrings(seen.section, seen.key, change.lines);
            std::vector<std::string> old;
            before.ReadStrings(seen.section, seen.key, old);
            if (old == change.lines)
                continue;
        } else {
            after.ReadString(seen.section, seen.key, change.value);
            std::string old;
            before.ReadString(seen.section, seen.key, old);
            // The stand-in the client was given keeps the hash it stands for.
            if (old == change.value || (SameName(seen.key, "LockPwd") && change.value == kHiddenPassword))
                continue;
        }
        changes.push_back(std::move(change));
    }
    return changes;
}

std::string WithoutPasswords(const std::string& content)
{
    store::MemoryFile file(names::kSettingsFile, content);
    store::SettingsFile store(names::kSettingsFile, kScrambled, file);
    for (const FileKey& seen : KeysOf(content)) {
        std::string value;
        // An empty password stays empty, so the reader of the copy can still tell that none is
        // set.
        if (seen.list || !SameName(seen.key, "LockPwd") || !store.ReadString(seen.section, seen.key, value) ||
            value.empty())
            continue;
        store.WriteString(seen.section, seen.key, kHiddenPassword);
    }
    return file.Content();
}

std::string ChangeName(const KeyChange& change) { return "[" + change.section + "] " + change.key; }

// Written by WithoutPasswords and compared by ChangedKeys, so both must use this same text;
// otherwise saving an unedited copy would replace the real hash.
const char kHiddenPassword[] = "$pbkdf2-sha256$kept-by-the-service";

SavePlan PlanSave(const Peer& peer, const std::string& current, const std::string& wanted, const ProfileOf& profileOf)
{
    SavePlan plan;
    store::MemoryFile file(names::kSettingsFile, current);
    store::SettingsFile store(names::kSettingsFile, kScrambled, file);
    std::string admin;
    // Read from the current text and not the wanted one, so a request cannot name its own sender
    // as administrator and be judged by that.
    store.ReadString(kGlobalSection, "Admin", admin);
    // Without a lookup function the administrator's name itself serves as the profile.
    const std::string adminProfile = admin.empty() ? std::string() : profileOf ? profileOf(admin) : admin;

    const std::vector<KeyChange> changes = ChangedKeys(current, wanted);
    for (const KeyChange& change : changes) {
        if (!MayChange(peer, admin, adminProfile, change.section, change.key))
            plan.refused.push_back(ChangeName(change));
    }
    // All or nothing: one refused key returns every refused name and no content.
    if (!plan.refused.empty())
        return plan;
    // The changes go into the current text rather than the wanted text replacing it, so keys the
    // request leaves out and hidden passwords keep their stored values.
    for (const KeyChange& change : changes) {
        if (change.list)
            store.WriteStrings(change.section, change.key, change.lines);
        else
            store.WriteString(change.section, change.key, change.value);
    }
    plan.content = file.Content();
    return plan;
}

}  // namespace service
