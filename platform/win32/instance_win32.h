// What the running copy of the program shares with other processes: its named mutex, the
// registered message, the broadcast, and its place in the task list.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace platform {

// The arguments after the program's name, split as the C run-time library splits them.
std::vector<std::string> CommandLineArguments();

// Creates the named mutex, not initially owned, and never closes it: it lives as long as
// the process. True when it already existed: another copy runs.
bool CreateMutexFindsAnother(const std::string& name);

// Whether a mutex of that name exists, without making one.
bool MutexExists(const std::string& name);

// SendMessageW to HWND_BROADCAST: returns when every top-level window has handled it.
void BroadcastSend(UINT message, WPARAM wParam, LPARAM lParam);

// RegisterServiceProcess(GetCurrentProcessId(), 1 for Hidden, 0 for Listed) where kernel32
// has it (the Windows 95/98 family keeps a registered process out of the Ctrl+Alt+Del list);
// false elsewhere.
enum class TaskListEntry { Listed, Hidden };
bool SetTaskListEntry(TaskListEntry entry);

// Adds WS_EX_TOOLWINDOW: no taskbar button, no place in the Alt+Tab list.
void MakeToolWindow(HWND window);

// The process that started this one, 0 when the system does not say.
unsigned long ParentProcessId();

// Handles pending messages until no top-level window of this class exists, waiting for
// input in between rather than spinning.
void WaitWhileWindowExists(const char* className, const std::function<void()>& pumpMessages);

}  // namespace platform
