/*
 * Reads the machine's policy from the registry into a PolicyOverlay and answers lookups that
 * prefer that overlay to the settings file. ReadPolicy walks the PolicyValues table; ReadValue and
 * ReadList check what they find and file it under the global keys, every account, one SID, the
 * scroll text or the guess limits. A failed check throws Refusal, which ReadPolicy catches and
 * turns into a Refused reading. EffectiveString and EffectiveLines work on a finished overlay and
 * never touch the registry, so a changed policy counts only after another ReadPolicy.
 */
#include "config/policy_values.h"

#include <algorithm>
#include <memory>

#include "config/settings_model.h"
#include "config/working_hours.h"
#include "lock/guess_throttle.h"
#include "store/convert.h"
#include "store/identity.h"
#include "store/password_store.h"
#include "store/settings_file.h"

namespace config {

const char kPolicyKey[] = "SOFTWARE\\Policies\\Vardex";

namespace {

const char kHoursKey[] = "SOFTWARE\\Policies\\Vardex\\WorkingHours";
const char kPasswordsKey[] = "SOFTWARE\\Policies\\Vardex\\Passwords";
const char kScrollTextKey[] = "SOFTWARE\\Policies\\Vardex\\ScrollText";
const char kFreeTriesValue[] = "GuessFreeTries";
const char kFirstWaitValue[] = "GuessFirstWait";
const char kLongestWaitValue[] = "GuessLongestWait";
const char kHoursOff[] = "off";

// A refusal: the policy's value and what is wrong with it.
struct Refusal {
    std::string problem;
};

std::string Where(const PolicyValue& value, const std::string& name) { return std::string(value.key) + "\\" + name; }

// Expects the value's key to be open already. The kind is checked before the read, so a value of
// another type refuses the policy instead of being converted.
std::string ReadText(platform::Registry& registry, const PolicyValue& value, const std::string& name)
{
    if (registry.GetDataKind(name) != platform::ValueKind::String)
        throw Refusal{Where(value, name) + ": not a REG_SZ value"};
    return registry.ReadString(name);
}

std::int32_t ReadNumber(platform::Registry& registry, const PolicyValue& value)
{
    if (registry.GetDataKind(value.valueName) != platform::ValueKind::Integer)
        throw Refusal{Where(value, value.valueName) + ": not a REG_DWORD value"};
    const std::int32_t number = registry.ReadInteger(value.valueName);
    // A Flag is held to 0 and 1 whatever range its table row carries; only a Number uses low and
    // high, both inclusive.
    const std::int32_t low = value.form == PolicyForm::Flag ? 0 : value.low;
    const std::int32_t high = value.form == PolicyForm::Flag ? 1 : value.high;
    if (number < low || number > high)
        throw Refusal{Where(value, value.valueName) + ": " + std::to_string(number) + " out of range " +
                      std::to_string(low) + " to " + std::to_string(high)};
    return number;
}

// Minutes of the day of "HH:MM", two digits each; -1 for anything else.
int MinutesOf(const std::string& text)
{
    // Indexes without a bounds check, so it may be called only after the length test below.
    const auto digit = [&](std::size_t at) { return text[at] >= '0' && text[at] <= '9' ? text[at] - '0' : -1; };
    if (text.size() != 5 || text[2] != ':')
        return -1;
    const int digits[] = {digit(0), digit(1), digit(3), digit(4)};
    if (std::any_of(std::begin(digits), std::end(digits), [](int d) { return d < 0; }))
        return -1;
    // "08:30" gives 8 * 60 + 30 = 510; "24:00" fails the range test and gives -1, so 23:59 is the
    // latest time.
    const int hours = digits[0] * 10 + digits[1];
    const int minutes = digits[2] * 10 + digits[3];
    return hours < 24 && minutes < 60 ? hours * 60 + minutes : -1;
}

// The stored form of a time bound is a fraction of a day: 06:00 is 360 / 1440 = 0.25. The
// separator is fixed as a point and does not follow the user's locale.
std::string DayFraction(int minutes) { return store::FormatDouble(minutes / 1440.0, '.'); }

// One SID's working hours: the one window every day of the PC's own zone, or none.
std::map<std::string, std::string> HoursOf(const std::string& where, const std::string& text)
{
    // Only the limit itself is set; the bounds stay unset here, so looking them up still falls
    // through to the file.
    if (text == kHoursOff)
        return {{"TimeLimit", "0"}};
    // "08:00-17:30" has 11 characters with the dash at index 5 and gives 480 and 1050. A bad start
    // makes stop -1 too, so the one test below covers both halves.
    const int start = text.size() == 11 && text[5] == '-' ? MinutesOf(text.substr(0, 5)) : -1;
    const int stop = start < 0 ? -1 : MinutesOf(text.substr(6));
    if (stop < 0)
        throw Refusal{where + ": \"" + text + "\" is neither HH:MM-HH:MM nor " + kHoursOff};
    // The week and zone keys are entered although they carry no text: being present, they keep
    // EffectiveString from returning the file's own days and zone alongside the policy's window.
    // The daily allowance is not entered, so the file's still applies.
    return {{"LeftTimeBound", DayFraction(start)},
            {"RightTimeBound", DayFraction(stop)},
            {"TimeLimit", "1"},
            {kWeekHoursKey, ""},
            {kHoursZoneKey, ""}};
}

void ReadList(platform::Registry& registry, const PolicyValue& value, PolicyOverlay& overlay)
{
    if (!registry.OpenKey(value.key, platform::KeyOpening::Existing))
        return;
    const std::vector<std::string> names = registry.GetValueNames();
    if (value.form == PolicyForm::LineList) {
        // Names are unique, so n names each from 1 to n are every line once.
        std::vector<std::string> lines(names.size());
        for (const std::string& name : names) {
            const bool numbered = !name.empty() && name[0] != '0' && name.size() <= 9 &&
                                  name.find_first_not_of("0123456789") == std::string::npos;
            // A name that is no number becomes 0, which the range test below refuses. With the two
            // names "1" and "3", the 3 exceeds the count of 2, so a gap is refused as well.
            const std::size_t index = numbered ? std::stoul(name) : 0;
            if (index < 1 || index > names.size())
                throw Refusal{Where(value, name) + ": not a line number from 1 to " + std::to_string(names.size())};
            lines[index - 1] = ReadText(registry, value, name);
        }
        // StorableLines drops those two characters, so any difference means a line would not
        // survive as written. Empty lines pass unchanged.
        if (StorableLines(lines) != lines)
            throw Refusal{std::string(value.key) + ": a line holds the character of code 3 or 4"};
        // A key without values leaves scrollText unset, and the file's text stays in force.
        if (!lines.empty())
            overlay.scrollText = lines;
        return;
    }
    for (const std::string& name : names) {
        if (!store::IsSidText(name))
            throw Refusal{Where(value, name) + ": not named by a SID"};
        const std::string text = ReadText(registry, value, name);
        // The hours and password lists share this map, so a SID named in both ends up with one set
        // of keys.
        auto& account = overlay.accounts[name];
        if (value.form == PolicyForm::HoursList) {
            for (auto& entry : HoursOf(Where(value, name), text))
                account[entry.first] = entry.second;
        } else if (store::ParsePasswordHash(text)) {
            account["LockPwd"] = text;
        } else {
            // Unlike the hours message, this one leaves out the offending text, because the
            // problem is meant for the event log and the text may be a password.
            throw Refusal{Where(value, name) + ": not a complete password hash"};
        }
    }
}

void ReadValue(platform::Registry& registry, const PolicyValue& value, PolicyOverlay& overlay)
{
    if (value.valueName[0] == '\0') {
        ReadList(registry, value, overlay);
        return;
    }
    // An absent key or value is no error: the overlay stays as it is and the setting remains the
    // file's.
    if (!registry.OpenKey(value.key, platform::KeyOpening::Existing) || !registry.ValueExists(value.valueName))
        return;
    std::string setting;
    if (value.form == PolicyForm::Sid) {
        setting = ReadText(registry, value, value.valueName);
        if (!store::IsSidText(setting))
            throw Refusal{Where(value, value.valueName) + ": \"" + setting + "\" is not a SID"};
    } else {
        setting = std::to_string(ReadNumber(registry, value));
    }
    const std::string name = value.valueName;
    const std::string key = value.standsFor;
    if (name == kFreeTriesValue || name == kFirstWaitValue || name == kLongestWaitValue) {
        // The first guess value found fills all three limits with the lock's constants, so those
        // the policy leaves out keep their defaults. Later ones change the same record.
        GuessLimits& limits =
            overlay.guessing
                ? *overlay.guessing
                : overlay.guessing.emplace(GuessLimits{lock::kFreeTries, lock::kFirstWaitMs, lock::kLongestWaitMs});
        // ReadNumber has already held the number to its row's range, which starts at 1, so the
        // conversion cannot meet a minus sign. The waits are given in seconds and kept in
        // milliseconds: 30 becomes 30000.
        const auto number = static_cast<unsigned>(std::stoul(setting));
        if (name == kFreeTriesValue)
            limits.freeTries = number;
        else if (name == kFirstWaitValue)
            limits.firstWaitMs = number * 1000ull;
        else
            limits.longestWaitMs = number * 1000ull;
    } else if (key == "HotKey" || key == "Admin") {
        // These two belong to the global section, which EffectiveString looks up under an empty
        // section name. Any other key lands in everyAccount, so a new global setting must be added
        // to this condition.
        overlay.global[key] = setting;
    } else {
        overlay.everyAccount[key] = setting;
    }
}

bool Empty(const PolicyOverlay& overlay)
{
    return overlay.global.empty() && overlay.everyAccount.empty() && overlay.accounts.empty() && !overlay.scrollText &&
           !overlay.guessing;
}

// Scans instead of using the map's own search, so that names match by store::SameName, as section
// names do. The pointer refers into the map and must not outlive it; nullptr means not set, which
// differs from set to an empty text.
const std::string* Find(const std::map<std::string, std::string>& values, const std::string& key)
{
    for (const auto& entry : values)
        if (store::SameName(entry.first, key))
            return &entry.second;
    return nullptr;
}

}  // namespace

const std::vector<PolicyValue>& PolicyValues()
{
    // The order also decides which problem is reported when several values are wrong, since
    // reading stops at the first refusal.
    static const std::vector<PolicyValue> values = {
        {kPolicyKey, "Admin", PolicyForm::Sid, 0, 0, "Admin"},
        {kHoursKey, "", PolicyForm::HoursList, 0, 0, "LeftTimeBound, RightTimeBound, TimeLimit"},
        {kPasswordsKey, "", PolicyForm::PasswordList, 0, 0, "LockPwd"},
        {kPolicyKey, "HotKey", PolicyForm::Number, 0, 65535, "HotKey"},
        {kPolicyKey, "StartUp", PolicyForm::Flag, 0, 1, "StartUp"},
        {kPolicyKey, "LockStyle", PolicyForm::Number, 0, 1, "LockStyle"},
        {kPolicyKey, "TimeOut", PolicyForm::Number, kMinTimeOut, kMaxTimeOut, "TimeOut"},
        {kScrollTextKey, "", PolicyForm::LineList, 0, 0, "Text"},
        {kPolicyKey, "LogFile", PolicyForm::Flag, 0, 1, "LogFile"},
        {kPolicyKey, kFreeTriesValue, PolicyForm::Number, 1, 100, "lock::kFreeTries"},
        {kPolicyKey, kFirstWaitValue, PolicyForm::Number, 1, 3600, "lock::kFirstWaitMs (in seconds)"},
        {kPolicyKey, kLongestWaitValue, PolicyForm::Number, 1, 86400, "lock::kLongestWaitMs (in seconds)"},
    };
    return values;
}

PolicyReading ReadPolicy(const platform::RegistryFactory& newRegistry)
{
    PolicyReading reading;
    const std::unique_ptr<platform::Registry> registry = newRegistry();
    registry->SetRootKey(platform::RootKey::LocalMachine);
    try {
        for (const PolicyValue& value : PolicyValues())
            ReadValue(*registry, value, reading.overlay);
        // Compared only after the loop, when all three limits are final. Defaults take part: a
        // policy that sets only the first wait is measured against the lock's own longest wait.
        // Equal waits pass.
        const auto& limits = reading.overlay.guessing;
        if (limits && limits->longestWaitMs < limits->firstWaitMs)
            throw Refusal{std::string(kPolicyKey) + "\\" + kLongestWaitValue + ": shorter than " + kFirstWaitValue};
    } catch (const Refusal& refusal) {
        registry->CloseKey();
        // Builds a new reading with an empty overlay, dropping the values accepted before the
        // refusal.
        return {PolicyReading::State::Refused, {}, refusal.problem};
    }
    registry->CloseKey();
    // A key that exists but sets nothing from the table leaves the state at NotSet.
    if (!Empty(reading.overlay))
        reading.state = PolicyReading::State::Set;
    return reading;
}

std::string EffectiveString(const PolicyOverlay& policy, store::SettingsFile& file, const std::string& section,
                            const std::string& key)
{
    const std::string* set = nullptr;
    if (section.empty()) {
        set = Find(policy.global, key);
    } else {
        for (const auto& account : policy.accounts)
            if (store::SameName(account.first, section))
                set = Find(account.second, key);
        // The fallback works key by key: an account with only a password of its own still takes
        // its other keys from everyAccount.
        if (set == nullptr)
            set = Find(policy.everyAccount, key);
    }
    if (set != nullptr)
        return *set;
    std::string value;
    file.ReadString(section, key, value);
    return value;
}

std::vector<std::string> EffectiveLines(const PolicyOverlay& policy, store::SettingsFile& file,
                                        const std::string& section, const std::string& key)
{
    // The policy's lines replace the file's as a whole and are the same for every account; the
    // global section and other keys go straight to the file.
    if (!section.empty() && store::SameName(key, "Text") && policy.scrollText)
        return *policy.scrollText;
    std::vector<std::string> lines;
    file.ReadStrings(section, key, lines);
    return lines;
}

}  // namespace config
