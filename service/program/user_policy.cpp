/*
 * Reads and writes one policy value in the registry hive of an account, named by its SID, and
 * hands both operations to the Task Manager block. UsersPolicyRegistry pairs ReadPolicy with
 * WritePolicy, and NewTaskManagerBlock joins that pair to a state file in the data folder. What
 * ReadPolicy returns is raw type and bytes, so WritePolicy can put back exactly what was there.
 * Both work on HKEY_USERS directly, not on the calling thread's own user.
 */
#include "service/program/user_policy.h"

#include <sddl.h>

#include <vector>

#include "platform/files.h"
#include "platform/win32/handles.h"
#include "platform/win32/linkless_files.h"
#include "platform/win32/secured_folder.h"
#include "platform/win32/wide_text.h"
#include "service/data_folder.h"

namespace service {

namespace {

std::wstring PolicyKeyOf(const std::string& sid) { return platform::Wide(sid + "\\" + kTaskManagerPolicyKey); }

// Three outcomes: nullopt when the hive is not loaded or a read fails, a PolicyValue with present
// false when the key or value does not exist, and otherwise the value itself.
std::optional<PolicyValue> ReadPolicy(const std::string& sid)
{
    HKEY hive = nullptr;
    // The account's hive is loaded while it is logged on; without it there is nothing to keep.
    if (RegOpenKeyExW(HKEY_USERS, platform::Wide(sid).c_str(), 0, KEY_READ, &hive) != ERROR_SUCCESS)
        return std::nullopt;
    RegCloseKey(hive);
    PolicyValue value;
    HKEY key = nullptr;
    const LONG opened = RegOpenKeyExW(HKEY_USERS, PolicyKeyOf(sid).c_str(), 0, KEY_QUERY_VALUE, &key);
    if (opened == ERROR_FILE_NOT_FOUND)
        return value;
    if (opened != ERROR_SUCCESS)
        return std::nullopt;
    const std::wstring name = platform::Wide(kTaskManagerPolicyValue);
    DWORD type = 0;
    DWORD size = 0;
    // The first call asks only for the size. Should the value grow before the second call, that
    // call fails and the result is nullopt, not a cut-off value.
    LONG read = RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size);
    std::vector<BYTE> data(size);
    if (read == ERROR_SUCCESS && size)
        read = RegQueryValueExW(key, name.c_str(), nullptr, &type, data.data(), &size);
    RegCloseKey(key);
    if (read == ERROR_FILE_NOT_FOUND)
        return value;
    if (read != ERROR_SUCCESS)
        return std::nullopt;
    value.present = true;
    value.type = type;
    value.data.assign(reinterpret_cast<const char*>(data.data()), size);
    return value;
}

bool WritePolicy(const std::string& sid, const PolicyValue& value)
{
    HKEY key = nullptr;
    const std::wstring name = platform::Wide(kTaskManagerPolicyValue);
    if (!value.present) {
        const LONG opened = RegOpenKeyExW(HKEY_USERS, PolicyKeyOf(sid).c_str(), 0, KEY_SET_VALUE, &key);
        if (opened == ERROR_FILE_NOT_FOUND)
            return true;
        if (opened != ERROR_SUCCESS)
            return false;
        const LONG deleted = RegDeleteValueW(key, name.c_str());
        RegCloseKey(key);
        // Deleting what is already gone counts as success, so a repeated call does no harm.
        return deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND;
    }
    HKEY hive = nullptr;
    // RegCreateKeyExW makes the missing keys along its path, so the hive must be found first; an
    // account whose hive is not loaded gets false and no write.
    if (RegOpenKeyExW(HKEY_USERS, platform::Wide(sid).c_str(), 0, KEY_READ, &hive) != ERROR_SUCCESS)
        return false;
    RegCloseKey(hive);
    if (RegCreateKeyExW(HKEY_USERS, PolicyKeyOf(sid).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const LONG set = RegSetValueExW(key, name.c_str(), 0, value.type, reinterpret_cast<const BYTE*>(value.data.data()),
                                    static_cast<DWORD>(value.data.size()));
    RegCloseKey(key);
    return set == ERROR_SUCCESS;
}

}  // namespace

PolicyRegistry UsersPolicyRegistry() { return {ReadPolicy, WritePolicy}; }

TaskManagerBlock NewTaskManagerBlock()
{
    return TaskManagerBlock(DataDirectory() + kTaskManagerStateFile, platform::LinklessFiles(), UsersPolicyRegistry(),
                            [](const std::string& path) { platform::ApplyFolderSecurity(path, kStateFileSecurity); });
}

}  // namespace service
