// The system operations of the lock library: privileges, shutdown, setting the clock and
// bringing a window to the front. None reports success; see each.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "lock/lock_screen_logic.h"
#include "platform/win32/system_win32.h"

namespace lock {

// The monitors as EnumDisplayMonitors lists them, the primary one marked.
std::vector<Monitor> SystemMonitors();

// The calls that change the machine, choose how a window is activated or make a sound,
// replaceable so that tests never shut the machine down, move its clock, depend on what
// user32 exports or on an audio device.
struct SystemCalls {
    std::function<bool(const std::string& name, bool enable)> adjustPrivilege = platform::EnablePrivilege;
    std::function<bool(std::uint32_t flags)> exitWindows = platform::ExitWindowsWithFlags;
    std::function<bool(const platform::SystemTime& universal)> setSystemTime = platform::SetSystemTimeUtc;
    std::function<platform::LibraryHandle(const std::string& name)> loadLibrary = platform::LoadLibraryByName;
    std::function<platform::ProcAddress(platform::LibraryHandle, const std::string& name)> findFunction =
        platform::FindFunction;
    std::function<void(platform::LibraryHandle)> freeLibrary = platform::FreeLibraryHandle;
    // The lock screen's alarm: sndPlaySoundA's file and flags.
    std::function<bool(const std::string& file, std::uint32_t flags)> playSound = platform::PlaySoundFile;
    // The monitors the lock screen covers: tests lay out monitors this machine lacks.
    std::function<std::vector<Monitor>()> listMonitors = SystemMonitors;
};

// The calls in use; the real ones unless a ScopedSystemCalls replaced them.
SystemCalls& CurrentSystemCalls();

// Puts other calls in place for its lifetime (tests).
class ScopedSystemCalls {
public:
    explicit ScopedSystemCalls(SystemCalls replacement);
    ~ScopedSystemCalls();
    ScopedSystemCalls(const ScopedSystemCalls&) = delete;
    ScopedSystemCalls& operator=(const ScopedSystemCalls&) = delete;

private:
    SystemCalls saved_;
};

// Enables or disables one privilege of the process; fails silently.
enum class PrivilegeState { Disabled, Enabled };
void SetPrivilege(const std::string& name, PrivilegeState state);

// Shuts Windows down with these ExitWindowsEx flags, holding the shutdown privilege for the
// call only. Returns whether ExitWindowsEx succeeded.
bool ShutdownWindows(std::uint32_t flags);

// Sets the system clock so that it reads this local date-time, and tells every top-level
// window when it did.
void SetSystemClock(double localDateTime);

// Brings the window to the foreground with SwitchToThisWindow where user32 has it, else
// SetForegroundWindow; does nothing when user32 cannot be loaded. AsAltTab: switched to as
// Alt+Tab does, a minimized window restored.
enum class WindowSwitch { Plain, AsAltTab };
void ActivateWindow(platform::WindowHandle window, WindowSwitch how);

}  // namespace lock
