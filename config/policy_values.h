// The settings Group Policy sets for Vardex: values under HKEY_LOCAL_MACHINE\SOFTWARE\Policies\Vardex,
// named once here for the code that reads them and for the test that holds the templates
// (installer/policy) to the same names. A policy is read whole: one value out of range or
// malformed refuses all of it, so a machine never runs half of what its administrator set.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace store {
class SettingsFile;
}

namespace config {

// Below HKEY_LOCAL_MACHINE. Intune takes no template that writes under Microsoft's keys.
extern const char kPolicyKey[];

enum class PolicyForm {
    Sid,           // REG_SZ: an account's or a group's SID
    Flag,          // REG_DWORD: 0 or 1
    Number,        // REG_DWORD: low to high
    HoursList,     // a key of REG_SZ values, each named by a SID: "HH:MM-HH:MM" (on), or "off"
    PasswordList,  // a key of REG_SZ values, each named by a SID: a stored password hash
    LineList,      // a key of REG_SZ values named "1", "2", ...: one line each, in that order
};

struct PolicyValue {
    const char* key;        // below HKEY_LOCAL_MACHINE: kPolicyKey, or a key below it for a list
    const char* valueName;  // "" for a list, whose values' names are its entries
    PolicyForm form;
    std::int32_t low;  // a Number's range
    std::int32_t high;
    // The settings file's key ("" the global section, ".Default" and every account's own
    // otherwise), or the constant a policy value replaces.
    const char* standsFor;
};

// Every value the templates may write, in the templates' order.
const std::vector<PolicyValue>& PolicyValues();

// The guessing throttle's limits; without a policy the lock's own constants.
struct GuessLimits {
    unsigned freeTries;
    std::uint64_t firstWaitMs;
    std::uint64_t longestWaitMs;
};

// What a policy sets, by the settings file's key names.
struct PolicyOverlay {
    std::map<std::string, std::string> global;        // the global section's keys
    std::map<std::string, std::string> everyAccount;  // every section but the global one
    // By SID, before everyAccount: an account's or a group's own keys.
    std::map<std::string, std::map<std::string, std::string>> accounts;
    std::optional<std::vector<std::string>> scrollText;  // "Text" of every section
    std::optional<GuessLimits> guessing;
};

struct PolicyReading {
    enum class State { NotSet, Set, Refused };
    State state = State::NotSet;
    PolicyOverlay overlay;  // empty unless Set
    std::string problem;    // Refused: the value and what is wrong with it, for the event log
};

// The whole policy under kPolicyKey; no key (or nothing in it) is NotSet.
PolicyReading ReadPolicy(const platform::RegistryFactory& newRegistry);

// A key of a section as the program is to see it: the policy's value where it sets one, the
// file's otherwise. The global section is "".
std::string EffectiveString(const PolicyOverlay& policy, store::SettingsFile& file, const std::string& section,
                            const std::string& key);
std::vector<std::string> EffectiveLines(const PolicyOverlay& policy, store::SettingsFile& file,
                                        const std::string& section, const std::string& key);

}  // namespace config
