// Who is logged on, which settings section belongs to a user, and which user profiles
// the machine has, read from the Windows 9x registry layout under HKEY_LOCAL_MACHINE.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/accounts.h"
#include "platform/registry.h"

namespace store {

extern const char kDefaultProfile[];  // ".Default"

// Registry kinds as WriteRegValue numbers them.
enum RegKind { kRegString = 1, kRegExpandString = 2, kRegInteger = 3 };

// The text is empty unless a string, expandable string or 32-bit integer value was read.
void ReadRegValue(platform::Registry* reg, platform::RootKey root, const std::string& path, const std::string& name,
                  std::string& text);
// Kind 3 converts the text with store::ParseInt and lets its store::ConversionError through.
void WriteRegValue(platform::Registry* reg, platform::RootKey root, const std::string& path, const std::string& name,
                   const std::string& text, int kind);

std::string GetCurrentUserName(const platform::RegistryFactory& newRegistry);
std::string ProfileNameOf(const platform::RegistryFactory& newRegistry, const std::string& userName);
// Entries "Name" or, with directories, "Name=Dir"; ".Default" (".Default=#") comes last.
enum class ProfileEntries { NamesOnly, WithDirectories };
void GetUserProfiles(const platform::RegistryFactory& newRegistry, std::vector<std::string>& list,
                     ProfileEntries entries);

// ---- Accounts of the NT family, known by SID

// A SID of an account that can log on: local and domain accounts (S-1-5-21-...) and Azure AD
// accounts (S-1-12-1-...); never SYSTEM, LOCAL SERVICE or NETWORK SERVICE.
bool IsLogonAccountSid(const std::string& sid);

// A settings section (or "Admin" value) naming an account by SID rather than by name.
bool IsSidText(const std::string& text);

// The last part of the account's ProfileImagePath in the NT profile list: the name shown for
// an account Windows cannot name. Empty without one.
std::string ProfileDirectoryName(const platform::RegistryFactory& newRegistry, const std::string& sid);

// Windows' name of a SID, empty when it has none.
using AccountNameOf = std::function<std::string(const std::string& sid)>;

// Every account that can log on, each SID once: the NT profile list's accounts in the order the
// registry lists them, then the given local accounts that never logged on. Named by nameOf, else
// by their profile directory, else by the SID itself.
std::vector<platform::Account> LogonAccounts(const platform::RegistryFactory& newRegistry,
                                             const std::vector<platform::Account>& localAccounts,
                                             const AccountNameOf& nameOf);

// Whether who acts as the administrator. admin: the "Admin" value; adminSid: the SID it stands
// for (itself when a SID, an old file's name as Windows resolves it), empty when unknown.
// Where Windows has accounts, the administrator is the account of that SID or any member of
// Administrators, and with "Admin" empty only those members. Without accounts (the 9x family)
// "Admin" names the user exactly, and empty means everybody.
bool IsAdministrator(const platform::Account& who, const std::string& admin, const std::string& adminSid);

// The groups of keys of a section that an account's own section takes over from ".Default"
// one at a time: an account with no section of its own, or one the administrator gave only
// a password, goes on running on the rest of ".Default".
enum class KeyGroup {
    Password,  // "LockPwd"
    Hours,     // "LeftTimeBound", "RightTimeBound", "TimeLimit", "WeekHours", "DailyAllowance"
    Options,   // the General page's keys, from the first own save ("ProfileName")
};

// The key whose presence in a section says the section holds that group.
const char* GroupMarker(KeyGroup group);

// The section an account's keys of that group are read from: its own where hasKey says the
// marker is there, else ".Default". Sections named by a user name (the 9x family) always read
// their own password and hours, as they did.
std::string SectionFor(const std::string& section, KeyGroup group,
                       const std::function<bool(const std::string& section, const std::string& key)>& hasKey);

// The access log's file name for a section: "<SID>.log" or ".Default.log"; empty for a
// section that cannot stand in a file name.
std::string LogFileNameOf(const std::string& section);

}  // namespace store
