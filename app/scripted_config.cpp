/*
 * Carries out one scripted command against the settings and returns an exit code with the text to
 * print. Import and Set both reduce their input to a list of IniKey and hand it to Apply, which
 * writes the keys over the caller's view, judges what changed and saves once. Export and Status
 * start from ReadView and save no settings. Whether env.sendToService is set decides between the
 * service and the settings file. Failures travel up as Stop, which RunScript turns into the exit
 * code and the error line.
 */
#include "app/scripted_config.h"

#include <cmath>
#include <cstdint>
#include <exception>
#include <map>
#include <stdexcept>
#include <vector>

#include "common/names.h"
#include "config/settings_model.h"
#include "config/time_of_day.h"
#include "config/time_restriction.h"
#include "config/working_hours.h"
#include "service/settings_service.h"
#include "store/convert.h"
#include "store/file_text.h"
#include "store/identity.h"
#include "store/memory_file.h"
#include "store/settings_file.h"

namespace app {

namespace {

// Each SettingsFile here is opened with this same mode, because the views, the wanted content and
// the file itself are all held as scrambled text and compared in that form.
constexpr auto kScrambled = store::Scrambling::Scrambled;
const char kTextKey[] = "Text";
const char kPasswordKey[] = "LockPwd";

// A failure that ends the command with its code and one line.
struct Stop {
    // Stop does not derive from std::exception, so a handler for that type lets it pass. RunScript
    // and Status each catch it by its own name.
    int exitCode;
    std::string message;
};

std::string Trimmed(const std::string& s)
{
    // Cuts spaces and control characters, the bytes up to 32, from both ends. The cast keeps the
    // bytes of UTF-8 letters, which are negative where char is signed, from counting as blanks.
    std::size_t first = 0, last = s.size();
    while (first < last && static_cast<unsigned char>(s[first]) <= 32)
        ++first;
    while (last > first && static_cast<unsigned char>(s[last - 1]) <= 32)
        --last;
    return s.substr(first, last - first);
}

// A whole decimal in [low, high], written as the window writes it (no sign for >= 0, no
// leading zeros).
bool WholeNumberIn(const std::string& text, long low, long high)
{
    try {
        const std::int32_t value = store::ParseInt(text);
        // Writing the number back and comparing is what enforces the form: "007" read as 7 comes
        // back as "7", differs, and is refused.
        return std::to_string(value) == text && value >= low && value <= high;
    } catch (const store::ConversionError&) {
        return false;
    }
}

// Why the value cannot be saved under this key of this section; empty when it can. What the
// window would store differently (a time-out it holds to its range, a choice it lacks) is out
// of range here, since a script gets no second look.
std::string ValueProblem(const std::string& section, const std::string& key, const std::string& value, char separator)
{
    // The empty section is the global one and takes only these two keys. The other keys belong to
    // ".Default" or to a section named by a SID.
    if (section.empty()) {
        if (store::SameName(key, "HotKey"))
            return WholeNumberIn(value, 0, 65535) ? "" : "out of range 0 to 65535";
        if (store::SameName(key, "Admin"))
            return value.empty() || store::IsSidText(value) ? "" : "not an account's SID";
        return "unknown key";
    }
    if (section != store::kDefaultProfile && !store::IsSidText(section))
        return "unknown section";
    if (store::SameName(key, "Name"))
        return "";
    if (store::SameName(key, "ProfileName"))
        return value == section ? "" : "not the section's own name";
    if (store::SameName(key, kPasswordKey)) {
        if (value.empty() || value == service::kHiddenPassword || store::ParsePasswordHash(value))
            return "";
        return store::IsHashForm(value) ? "not a complete hash" : "a password in plain text: only hashes are taken";
    }
    if (store::SameName(key, "TimeOut")) {
        const bool fits = WholeNumberIn(value, config::kMinTimeOut, config::kMaxTimeOut);
        return fits ? ""
                    : "out of range " + std::to_string(config::kMinTimeOut) + " to " +
                          std::to_string(config::kMaxTimeOut);
    }
    if (store::SameName(key, "PowerMode"))
        return WholeNumberIn(value, 0, 3) ? "" : "out of range 0 to 3";
    if (store::SameName(key, "LockStyle"))
        return WholeNumberIn(value, 0, 1) ? "" : "out of range 0 to 1";
    for (const char* flag : {"ShutDown", "StartUp", "LogFile", "TimeLimit"}) {
        if (store::SameName(key, flag))
            return value == "0" || value == "1" ? "" : "not 0 or 1";
    }
    if (store::SameName(key, "LeftTimeBound") || store::SameName(key, "RightTimeBound")) {
        try {
            const double day = config::TimeBoundFromText(value, separator);
            // A bound is a fraction of a day: 0.5 is noon, and 1 is refused because it would be
            // the next midnight. A NaN fails both comparisons and is refused too.
            return day >= 0 && day < 1 ? "" : "out of range 0 to 1 (a fraction of a day)";
        } catch (const store::ConversionError&) {
            return "not a number";
        }
    }
    if (store::SameName(key, config::kHoursZoneKey))
        return WholeNumberIn(value, -1440, 1440) ? "" : "out of range -1440 to 1440";
    return "unknown key";
}

std::string ListProblem(const std::string& section, const std::string& key, const std::vector<std::string>& lines)
{
    if (!store::SameName(key, kTextKey))
        return "unknown key";
    if (section.empty() || (section != store::kDefaultProfile && !store::IsSidText(section)))
        return "unknown section";
    // Lines pass only if StorableLines hands them back unchanged, so a script's text is refused
    // rather than quietly altered.
    return config::StorableLines(lines) == lines ? "" : "holds control characters";
}

// One key as an INI file or the command line gives it.
struct IniKey {
    std::string section;
    std::string key;
    std::vector<std::string> values;  // one, or a list's lines
    bool list = false;
};

// The INI text's keys, in order; a file error names the file and the line.
std::vector<IniKey> ParseIni(const std::string& text, const std::string& fileName)
{
    std::vector<IniKey> keys;
    // Leads from a section and key to the entry's place in keys, so a repeated key is found while
    // keys itself stays in the order of the text.
    std::map<std::pair<std::string, std::string>, std::size_t> index;
    std::string section;
    bool inSection = false;
    std::size_t start = 0;
    // The bound includes text.size(), so an empty text counts as one empty line. "[]\n" has size
    // 3: the first pass ends at 2 and sets start to 3, and the second sees an empty last line and
    // stops.
    for (int number = 1; start <= text.size(); ++number) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        const bool last = end == text.size();
        start = end + 1;
        // Lines may end in LF or CR LF. Without this the CR would become part of the value, which
        // is not trimmed.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A byte order mark would hide the '[' of a header on the first line. On a line shorter
        // than three bytes compare finds no match and does not throw.
        if (number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
            line.erase(0, 3);
        const std::string where = fileName + " line " + std::to_string(number) + ": ";
        if (!store::IsUtf8(line))
            throw Stop{kExitFile, where + "not UTF-8 text"};
        const std::string trimmed = Trimmed(line);
        if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#') {
            if (last)
                break;
            continue;
        }
        if (trimmed.front() == '[' && trimmed.back() == ']') {
            // "[]" gives the empty name, the global section. A header may come again later in the
            // text, and its keys then join the same section.
            section = trimmed.substr(1, trimmed.size() - 2);
            inSection = true;
        } else {
            const std::size_t equals = line.find('=');
            const std::string key = equals == std::string::npos ? std::string() : Trimmed(line.substr(0, equals));
            if (key.empty())
                throw Stop{kExitFile, where + "neither [section] nor key=value"};
            if (!inSection)
                throw Stop{kExitFile, where + "a key before any [section]"};
            // The value comes from the untrimmed line and starts after the first '=', so its
            // spaces and any further '=' are kept: "Name = a=b" gives the key "Name" and the value
            // " a=b".
            const std::string value = line.substr(equals + 1);
            const bool list = store::SameName(key, kTextKey);
            const auto found = index.find({section, key});
            if (found == index.end()) {
                index[{section, key}] = keys.size();
                keys.push_back({section, key, {value}, list});
            } else if (list) {
                keys[found->second].values.push_back(value);
            } else {
                throw Stop{kExitFile, where + key + " given twice in [" + section + "]"};
            }
        }
        if (last)
            break;
    }
    return keys;
}

std::string Joined(const std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : "; ") + item;
    return text;
}

std::string ServiceFailure(const std::string& what) { return what.empty() ? "the Vardex service failed" : what; }

// The settings as the caller may see them: with the hashes for the administrator (withHashes),
// else every password set as the stand-in a save takes as no change.
std::string ReadView(const ScriptEnvironment& env, bool withHashes)
{
    // Through the service the wish for hashes is only a part of the request, and the body of the
    // answer is returned as it comes. The file branch below has to apply the administrator rule
    // itself.
    if (env.sendToService) {
        std::string answerText;
        try {
            answerText = env.sendToService(
                service::FormatRequest({service::RequestKind::Read, withHashes ? service::kReadWithHashes : "", ""}));
        } catch (const std::runtime_error& e) {
            throw Stop{kExitFailed, e.what()};
        }
        service::Answer answer;
        if (!service::ParseAnswer(answerText, answer))
            throw Stop{kExitFailed, "The Vardex service gave no answer."};
        // A read has no use for a refusal of its own, so any kind but Done ends with kExitFailed.
        if (answer.kind != service::Answer::Kind::Done)
            throw Stop{kExitFailed, ServiceFailure(answer.error)};
        return answer.body;
    }
    std::string content;
    try {
        content = env.files.get().ReadAll(env.settingsFileName);
    } catch (const platform::FileError& e) {
        throw Stop{kExitFailed, e.what()};
    }
    if (withHashes) {
        store::MemoryFile file(env.settingsFileName, content);
        std::string admin;
        store::SettingsFile(env.settingsFileName, kScrambled, file).ReadString(service::kGlobalSection, "Admin", admin);
        // profileOf is called only for a non-empty Admin and only if it was supplied. Otherwise
        // the rule is asked with an empty profile.
        const std::string adminProfile = !admin.empty() && env.profileOf ? env.profileOf(admin) : std::string();
        if (service::ActsAsAdministrator(env.caller, admin, adminProfile))
            return content;
    }
    return service::WithoutPasswords(content);
}

// The keys an account takes over from ".Default" together, the marker that says it has them,
// and what its first save there copies from ".Default".
struct KeyGroupCopy {
    store::KeyGroup group;
    std::vector<std::string> keys;
    std::vector<std::string> copied;
};

const std::vector<KeyGroupCopy>& GroupCopies()
{
    // The two lists differ for Hours. The zone key starts a copy but is not copied, since Apply
    // writes the current bias beside changed hours; TimeLimit is copied but does not start a copy.
    static const std::vector<KeyGroupCopy> groups = {
        {store::KeyGroup::Options,
         {"TimeOut", "PowerMode", "LockStyle", "ShutDown", "StartUp", "LogFile", kTextKey},
         {"TimeOut", "PowerMode", "LockStyle", "ShutDown", "StartUp", "LogFile", kTextKey}},
        {store::KeyGroup::Hours,
         {"LeftTimeBound", "RightTimeBound", config::kHoursZoneKey},
         {"LeftTimeBound", "RightTimeBound", "TimeLimit"}},
    };
    return groups;
}

bool GivenIn(const std::vector<IniKey>& keys, const std::string& section, const std::string& key)
{
    for (const IniKey& k : keys) {
        if (store::SameName(k.section, section) && store::SameName(k.key, key))
            return true;
    }
    return false;
}

bool Has(store::SettingsFile& file, const std::string& section, const std::string& key)
{
    // Only the return value counts, so a key that is present with an empty value can be told from
    // one that is missing.
    std::string ignored;
    return file.ReadString(section, key, ignored);
}

// An account runs on ".Default"'s options or hours until its section holds the group's marker,
// so one key given alone would change nothing it runs on. As the window's first own save does,
// the rest of the group comes from ".Default" and the marker is written.
void CompleteGroups(store::SettingsFile& view, store::SettingsFile& wanted, const std::vector<IniKey>& keys)
{
    for (const IniKey& k : keys) {
        if (!store::IsSidText(k.section))
            continue;
        for (const KeyGroupCopy& group : GroupCopies()) {
            bool inGroup = false;
            for (const std::string& key : group.keys)
                inGroup = inGroup || store::SameName(k.key, key);
            const std::string marker = store::GroupMarker(group.group);
            // The marker in view means the account took the group over earlier. In wanted it was
            // either given by the caller or written for an earlier key of this run, so an import
            // with both TimeOut and LockStyle copies once.
            if (!inGroup || Has(view, k.section, marker) || Has(wanted, k.section, marker))
                continue;
            for (const std::string& key : group.copied) {
                // What the caller gave is already in wanted and must not be overwritten by the
                // copy.
                if (GivenIn(keys, k.section, key))
                    continue;
                if (store::SameName(key, kTextKey)) {
                    std::vector<std::string> lines;
                    // The copy reads view, the settings before this run, so the account keeps the
                    // values it ran on even when the same import also changes ".Default".
                    view.ReadStrings(store::kDefaultProfile, key, lines);
                    if (!lines.empty())
                        wanted.WriteStrings(k.section, key, lines);
                } else if (Has(view, store::kDefaultProfile, key)) {
                    std::string value;
                    view.ReadString(store::kDefaultProfile, key, value);
                    wanted.WriteString(k.section, key, value);
                }
            }
            // The options marker holds the section's own name. The hours marker gets "0" only
            // where wanted still lacks it, so a value given or just copied under that key stands.
            if (group.group == store::KeyGroup::Options)
                wanted.WriteString(k.section, marker, k.section);
            else if (!Has(wanted, k.section, marker))
                wanted.WriteString(k.section, marker, "0");
        }
    }
}

// The keys written over the settings as the caller sees them, checked, and saved as the window
// saves: all of them or none.
void Apply(const ScriptEnvironment& env, const std::vector<IniKey>& keys)
{
    const std::string view = ReadView(env, false);
    store::MemoryFile wantedFile(env.settingsFileName, view);
    store::SettingsFile wanted(env.settingsFileName, kScrambled, wantedFile);
    std::vector<std::string> refused;
    for (const IniKey& k : keys) {
        // Refusals are gathered rather than thrown at the first one, so a single run names every
        // key that needs correcting.
        try {
            if (k.list)
                wanted.WriteStrings(k.section, k.key, k.values);
            else
                wanted.WriteString(k.section, k.key, k.values.front());
        } catch (const store::UnstorableText&) {
            refused.push_back("[" + k.section + "] " + k.key + " (holds control characters)");
        }
    }
    // A second store over the untouched view, because wanted already holds the caller's keys and
    // can no longer tell what was there before.
    store::MemoryFile viewFile(env.settingsFileName, view);
    store::SettingsFile viewStore(env.settingsFileName, kScrambled, viewFile);
    // Must follow the loop above, so that a marker among the given keys counts, and precede
    // ChangedKeys, so that the copied keys are judged and saved as well.
    CompleteGroups(viewStore, wanted, keys);
    // Only what changes is judged: an export read back in passes whatever the file held.
    std::vector<service::KeyChange> changes = service::ChangedKeys(view, wantedFile.Content());
    // Hours saved are judged in the zone they were saved in, as the window keeps them.
    if (env.zoneBias) {
        bool zoned = false;
        for (const service::KeyChange& change : changes) {
            const bool hours = store::SameName(change.key, "LeftTimeBound") ||
                               store::SameName(change.key, "RightTimeBound") ||
                               store::SameName(change.key, "TimeLimit");
            // A zone the caller gave for the section wins. Otherwise a changed RightTimeBound with
            // a bias of -60 puts "-60" under the zone key of the same section.
            if (hours && !GivenIn(keys, change.section, config::kHoursZoneKey)) {
                wanted.WriteString(change.section, config::kHoursZoneKey, std::to_string(env.zoneBias()));
                zoned = true;
            }
        }
        // The list was made before the zone was written, so it is made again. Otherwise the zone
        // would go into the save without being judged.
        if (zoned)
            changes = service::ChangedKeys(view, wantedFile.Content());
    }
    for (const service::KeyChange& change : changes) {
        const std::string problem = change.list
                                        ? ListProblem(change.section, change.key, change.lines)
                                        : ValueProblem(change.section, change.key, change.value, env.decimalSeparator);
        if (!problem.empty())
            refused.push_back(service::ChangeName(change) + " (" + problem + ")");
    }
    // Comes before the test for no changes: a key rejected for control characters may leave
    // nothing changed, and the command would then end as if it had succeeded.
    if (!refused.empty())
        throw Stop{kExitRefused, "refused, nothing changed: " + Joined(refused)};
    if (changes.empty())
        return;

    if (env.sendToService) {
        std::string answerText;
        try {
            // The whole wanted content is sent, not only the changes. A refusal by the service
            // gives kExitRefused, while a failure or an unreadable answer gives kExitFailed.
            answerText =
                env.sendToService(service::FormatRequest({service::RequestKind::Save, "", wantedFile.Content()}));
        } catch (const std::runtime_error& e) {
            throw Stop{kExitFailed, e.what()};
        }
        service::Answer answer;
        if (!service::ParseAnswer(answerText, answer))
            throw Stop{kExitFailed, "The Vardex service gave no answer."};
        if (answer.kind == service::Answer::Kind::Refused)
            throw Stop{kExitRefused,
                       "refused, nothing changed: only the administrator may change " + Joined(answer.refused)};
        if (answer.kind == service::Answer::Kind::Failed)
            throw Stop{kExitFailed, ServiceFailure(answer.error)};
        return;
    }
    try {
        const std::string current = env.files.get().ReadAll(env.settingsFileName);
        const service::SavePlan plan = service::PlanSave(env.caller, current, wantedFile.Content(), env.profileOf);
        if (!plan.refused.empty())
            throw Stop{kExitRefused,
                       "refused, nothing changed: only the administrator may change " + Joined(plan.refused)};
        service::ReplaceFile(env.files, env.settingsFileName, plan.content);
    } catch (const platform::FileError& e) {
        throw Stop{kExitFailed, e.what()};
    }
}

ScriptResult Export(const ScriptEnvironment& env, const std::string& fileName)
{
    ScriptResult result;
    // The text is complete before the target is opened, so a failed read leaves an existing export
    // file as it was.
    const std::string text = SettingsAsIni(ReadView(env, true));
    if (fileName == "-") {
        result.out = text;
        return result;
    }
    try {
        env.files.get().WriteAll(fileName, text);
    } catch (const platform::FileError& e) {
        throw Stop{kExitFile, e.what()};
    }
    return result;
}

ScriptResult Import(const ScriptEnvironment& env, const std::string& fileName)
{
    std::string text;
    try {
        text = env.files.get().ReadAll(fileName);
    } catch (const platform::FileError& e) {
        throw Stop{kExitFile, e.what()};
    }
    // The whole text is parsed before Apply starts, so a malformed last line still means that
    // nothing is saved.
    Apply(env, ParseIni(text, fileName));
    return {};
}

std::string SectionOperand(const std::string& operand)
{
    // Lets the section be given as in an INI file: "[.Default]" and ".Default" are the same, and
    // "[]" means the global section just as an empty operand does.
    if (operand.size() >= 2 && operand.front() == '[' && operand.back() == ']')
        return operand.substr(1, operand.size() - 2);
    return operand;
}

ScriptResult Set(const ScriptEnvironment& env, const ScriptCommand& command)
{
    IniKey k{SectionOperand(command.operands[0]), command.operands[1], {}, false};
    const bool password = store::SameName(k.key, kPasswordKey);
    std::string value;
    if (command.promptForValue) {
        if (!password)
            throw Stop{kExitUsage, std::string("only LockPwd is typed at a prompt; ") + kScriptUsage};
        std::string again;
        // The tests run in this order and stop at the first failure, so the second prompt appears
        // only after the first line was read.
        if (!env.readHidden || !env.readHidden("New password: ", value) || !env.readHidden("Confirm password: ", again))
            throw Stop{kExitFailed, "no console to type the password at"};
        if (value != again)
            throw Stop{kExitRefused, "refused, nothing changed: the two passwords differ"};
        // Empty removes the password, as empty fields in the window do.
        value = store::HashPassword(value, env.passwordIterations);
    } else {
        // Without a prompt there are three operands, as ScriptCommandOf sees to. A damaged hash
        // passes the check below by its form and is left to ValueProblem, which wants a complete
        // one.
        value = command.operands[2];
        // Other users' programs can read a command line: a password there is already lost.
        if (password && !value.empty() && value != service::kHiddenPassword && !store::IsHashForm(value))
            throw Stop{kExitRefused, "refused, nothing changed: [" + k.section +
                                         "] LockPwd (a password in plain text on the command line: give "
                                         "its hash, or - to type it at a prompt)"};
    }
    k.list = store::SameName(k.key, kTextKey);
    // Apply calls front() on the values of a key that is no list, so one is pushed even when
    // empty. An empty Text keeps none and is written as an empty list.
    if (!k.list || !value.empty())
        k.values.push_back(value);
    Apply(env, {k});
    return {};
}

std::string Clock(std::int64_t minutes)
{
    // 125 minutes give 2 and a rest of 5, shown as "2:05". The minutes must not be negative.
    const std::int64_t m = minutes % 60;
    return std::to_string(minutes / 60) + ":" + (m < 10 ? "0" : "") + std::to_string(m);
}

ScriptResult Status(const ScriptEnvironment& env)
{
    ScriptResult result;
    std::string serviceState = "not installed";
    service::ClientReport report;
    bool reported = false;
    if (env.sendToService) {
        // Assumed until an answer of kind Done arrives. An exception while asking leaves it so and
        // does not end the command.
        serviceState = "not answering";
        try {
            service::Answer answer;
            if (service::ParseAnswer(env.sendToService(service::FormatRequest({service::RequestKind::Status, "", ""})),
                                     answer) &&
                answer.kind == service::Answer::Kind::Done) {
                serviceState = "running";
                // An empty body is a valid answer: the service runs but has no report, and the
                // lock line then says that no copy is running.
                reported = !answer.body.empty() && service::ParseReport(answer.body, report);
            }
        } catch (const std::runtime_error&) {
        }
    }
    std::string lock = "unknown";
    if (reported)
        lock = report.locked ? "locked" : "unlocked";
    else if (serviceState == "running")
        lock = "no copy running";
    else if (env.lockRuns)
        lock = env.lockRuns() ? "locked" : "unlocked";

    std::string hours = "unknown";
    std::string profile = env.caller.profile;
    try {
        const std::string view = ReadView(env, false);
        store::MemoryFile file(env.settingsFileName, view);
        store::SettingsFile store(env.settingsFileName, kScrambled, file);
        const config::WorkingHours h = config::ReadWorkingHours(store, env.caller.profile, env.decimalSeparator);
        const double local = env.localNow ? env.localNow() : config::LocalNow();
        const double universal = env.universalNow ? env.universalNow() : config::UniversalNow();
        // A report that the hours are out outranks the reckoning from the settings, even when the
        // settings name no limit.
        const bool out = reported && report.hoursOut;
        if (!h.limited && !out) {
            hours = "none";
        } else if (out || config::OutsideHours(h, local, universal)) {
            hours = "0:00";
            // Rounds up to whole seconds: 1500 ms give 2499 / 1000, which is 2, and "0 s" appears
            // only when no time is left.
            if (out)
                hours += " (shutdown in " + std::to_string((report.graceLeftMs + 999) / 1000) + " s)";
        } else {
            // Both are fractions of a day, so hours that run past midnight come out negative: a
            // stop at 0.25 seen at 0.75 gives -0.5, plus 1 is 0.5, shown as "12:00".
            double left = h.stop - config::TimeOfDay(config::JudgedDateTime(h, local, universal));
            if (left < 0)
                left += 1;
            hours = Clock(static_cast<std::int64_t>(std::floor(left * 1440)));
        }
        // Asks which section the account's options come from, and adds a note to the profile only
        // when that is not its own section.
        const std::string from = store::SectionFor(env.caller.profile, store::KeyGroup::Options,
                                                   [&store](const std::string& s, const std::string& key) {
                                                       std::string ignored;
                                                       return store.ReadString(s, key, ignored);
                                                   });
        if (from != env.caller.profile)
            profile += " (on " + from + "'s options)";
    } catch (const Stop&) {
        // Nothing to read the hours from: they stay unknown, the rest is said.
    } catch (const std::exception&) {
    }
    if (!env.caller.userName.empty())
        profile = env.caller.userName + ", " + profile;
    // The exit code stays kExitDone even when the service is silent or the settings cannot be
    // read: "unknown" and "not answering" are results here.
    result.out = "lock: " + lock + "\r\nprofile: " + profile + "\r\nhours left: " + hours +
                 "\r\nservice: " + serviceState + "\r\n";
    return result;
}

}  // namespace

std::string SettingsAsIni(const std::string& content)
{
    store::MemoryFile file(names::kSettingsFile, content);
    store::SettingsFile store(names::kSettingsFile, kScrambled, file);
    std::string text;
    bool first = true;
    std::string section;
    for (const service::FileKey& k : service::KeysOf(content)) {
        // The global section's name is empty, like the initial value of section. Without first,
        // its "[]" header would be left out when it leads.
        if (first || k.section != section) {
            text += "[" + k.section + "]\r\n";
            section = k.section;
            first = false;
        }
        if (k.list) {
            std::vector<std::string> lines;
            store.ReadStrings(k.section, k.key, lines);
            for (const std::string& line : lines)
                text += k.key + "=" + line + "\r\n";
        } else {
            std::string value;
            store.ReadString(k.section, k.key, value);
            // No spaces around '=', since ParseIni would take one after it as part of the value.
            text += k.key + "=" + value + "\r\n";
        }
    }
    return text;
}

ScriptResult RunScript(const ScriptCommand& command, const ScriptEnvironment& env)
{
    try {
        // operands[0] is read unchecked: ScriptCommandOf sets Export and Import only with exactly
        // one operand, and a command built by hand must keep to that.
        switch (command.verb) {
        case ScriptVerb::Export: return Export(env, command.operands[0]);
        case ScriptVerb::Import: return Import(env, command.operands[0]);
        case ScriptVerb::Set: return Set(env, command);
        case ScriptVerb::Status: return Status(env);
        case ScriptVerb::None:
        case ScriptVerb::Malformed: break;
        }
        throw Stop{kExitUsage, kScriptUsage};
    } catch (const Stop& stop) {
        ScriptResult result;
        result.exitCode = stop.exitCode;
        result.err = "vardex.exe: " + stop.message + "\r\n";
        return result;
    } catch (const std::exception& e) {
        // Failures not foreseen as a Stop also end as one error line with kExitFailed, and no
        // exception derived from std::exception reaches the caller.
        ScriptResult result;
        result.exitCode = kExitFailed;
        result.err = std::string("vardex.exe: ") + e.what() + "\r\n";
        return result;
    }
}

}  // namespace app
