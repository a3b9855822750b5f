/*
 * Carries out shutdown, clock setting and window activation through the function table that
 * CurrentSystemCalls returns, so one ScopedSystemCalls redirects their replaceable calls together.
 * The monitor query, the time zone reading, the time-change broadcast and the foreground fallback
 * do not go through that table. Shutdown and clock setting enable their privilege first and
 * disable it once the call is over, whatever its result.
 */
#include "lock/system_controls.h"

#include <windows.h>

#include <utility>

#include "lock/system_clock.h"

namespace lock {

namespace {

BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM list)
{
    // GetMonitorInfoW fails unless cbSize holds the structure's size beforehand.
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(monitor, &info)) {
        const RECT& r = info.rcMonitor;
        // RECT's right and bottom lie just outside the monitor, so the differences are its size:
        // left 1920 and right 3840 make a width of 1920.
        reinterpret_cast<std::vector<Monitor>*>(list)->push_back(
            Monitor{dialogs::Rect{r.left, r.top, r.right - r.left, r.bottom - r.top},
                    (info.dwFlags & MONITORINFOF_PRIMARY) != 0});
    }
    // TRUE continues the enumeration, so a monitor whose details cannot be read is merely left
    // out.
    return TRUE;
}

}  // namespace

std::vector<Monitor> SystemMonitors()
{
    std::vector<Monitor> monitors;
    // The callback runs before EnumDisplayMonitors returns, so passing the address of a local
    // vector is sound.
    EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&monitors));
    return monitors;
}

SystemCalls& CurrentSystemCalls()
{
    static SystemCalls calls;
    return calls;
}

// Saves the table in force, not the defaults, so replacements can nest if they end in reverse
// order.
ScopedSystemCalls::ScopedSystemCalls(SystemCalls replacement)
    : saved_(std::exchange(CurrentSystemCalls(), std::move(replacement)))
{
}

ScopedSystemCalls::~ScopedSystemCalls() { CurrentSystemCalls() = std::move(saved_); }

void SetPrivilege(const std::string& name, PrivilegeState state)
{
    CurrentSystemCalls().adjustPrivilege(name, state == PrivilegeState::Enabled);
}

bool ShutdownWindows(std::uint32_t flags)
{
    SetPrivilege("SeShutdownPrivilege", PrivilegeState::Enabled);
    const bool accepted = CurrentSystemCalls().exitWindows(flags);
    SetPrivilege("SeShutdownPrivilege", PrivilegeState::Disabled);
    return accepted;
}

void SetSystemClock(double localDateTime)
{
    // The bias of the zone's current state (see EffectiveBias): the bias field alone would
    // leave the clock an hour off while daylight saving time is in force.
    const double universal = LocalToUniversal(localDateTime, EffectiveBias(platform::ReadTimeZone()));
    // Filled only when the conversion succeeds; the test of representable below keeps an unusable
    // record from reaching setSystemTime.
    platform::SystemTime record;
    const bool representable = DateTimeToSystemTime(universal, record);

    SetPrivilege("SeSystemtimePrivilege", PrivilegeState::Enabled);
    if (representable && CurrentSystemCalls().setSystemTime(record))
        platform::BroadcastTimeChange();
    SetPrivilege("SeSystemtimePrivilege", PrivilegeState::Disabled);
}

void ActivateWindow(platform::WindowHandle window, WindowSwitch how)
{
    const SystemCalls& calls = CurrentSystemCalls();
    const platform::LibraryHandle user32 = calls.loadLibrary("USER32.DLL");
    if (!user32)
        return;
    if (const platform::ProcAddress switchTo = calls.findFunction(user32, "SwitchToThisWindow"))
        platform::CallSwitchToThisWindow(switchTo, window, how == WindowSwitch::AsAltTab);
    else
        platform::SetForeground(window);
    // Released last, because the address in switchTo is valid only while the library stays loaded.
    calls.freeLibrary(user32);
}

}  // namespace lock
