// Task Manager kept from a locked session's user: the policy value DisableTaskMgr set to 1 in
// that user's own hive while the lock is up, and the value that was there before put back
// exactly at the unlock. What was there is kept in a file of the data folder before anything
// is changed, so that a service that died mid-lock finds it at its next start. Portable: the
// registry and the file are reached through the seams below.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/files.h"

namespace service {

// Below HKEY_USERS\<SID>.
inline constexpr char kTaskManagerPolicyKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
inline constexpr char kTaskManagerPolicyValue[] = "DisableTaskMgr";
inline constexpr std::uint32_t kRegDword = 4;

// One registry value as it was: absent, or its type and its bytes as stored.
struct PolicyValue {
    bool present = false;
    std::uint32_t type = 0;
    std::string data;

    bool operator==(const PolicyValue& o) const
    {
        return present == o.present && (!present || (type == o.type && data == o.data));
    }
    bool operator!=(const PolicyValue& o) const { return !(*this == o); }
};

// REG_DWORD 1, little-endian, as the registry keeps it.
PolicyValue DisabledTaskManager();

// The prior values by the SID of their account, as the state file keeps them: one line each,
// "<SID> absent" or "<SID> <type> <data as hex>".
using PriorValues = std::map<std::string, PolicyValue>;
std::string FormatPriorValues(const PriorValues& values);
// False for any line that is not one of those; values is then left as it was.
bool ParsePriorValues(const std::string& text, PriorValues& values);

// "S-1-" and then digits and dashes only: such a name cannot step out of HKEY_USERS.
bool IsSidString(const std::string& sid);

struct PolicyRegistry {
    // The value under HKEY_USERS\<sid>; none when the account's hive cannot be read (not loaded).
    std::function<std::optional<PolicyValue>(const std::string& sid)> read;
    // Writes the value, or deletes it when it is absent; false when that failed.
    std::function<bool(const std::string& sid, const PolicyValue& value)> write;
};

class TaskManagerBlock {
public:
    // stateFile: the file of the prior values; secureFile is given it after each write (only
    // SYSTEM and Administrators may read it).
    TaskManagerBlock(std::string stateFile, platform::FileSystem& files, PolicyRegistry registry,
                     std::function<void(const std::string& path)> secureFile = {});

    // The account's session locked: its prior value kept (once: a second lock keeps the
    // first's), then 1 written. False when the value could not be read or written; nothing is
    // changed then.
    bool Block(const std::string& sid);
    // The account's session unlocked: its prior value written back and forgotten. True when
    // nothing was held for it too. A value that cannot be written stays held for a later try.
    bool Release(const std::string& sid);
    // Every held value written back (the service's start, the uninstall); those that cannot
    // be written stay held. True when none is left.
    bool ReleaseAll();

    bool Holds(const std::string& sid);

private:
    PriorValues Load();
    void Store(const PriorValues& values);

    std::string stateFile_;
    platform::FileSystem& files_;
    PolicyRegistry registry_;
    std::function<void(const std::string&)> secureFile_;
};

}  // namespace service
