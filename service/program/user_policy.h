// The Win32 side of the Task Manager block: the policy value in HKEY_USERS\<SID>, the SID of a
// session's user, and the state file's access list.
#pragma once

#include <windows.h>

#include <string>

#include "service/task_manager_block.h"

namespace service {

// Only SYSTEM and Administrators may read the prior values: no user learns or edits them.
inline constexpr char kStateFileSecurity[] = "D:P(A;;FA;;;SY)(A;;FA;;;BA)";
// Beside the settings in the data folder.
inline constexpr char kTaskManagerStateFile[] = "TaskManager.state";

// The raw value under HKEY_USERS\<SID>\kTaskManagerPolicyKey, through the W calls.
PolicyRegistry UsersPolicyRegistry();

// The block the service keeps, its state in the data folder.
TaskManagerBlock NewTaskManagerBlock();

}  // namespace service
