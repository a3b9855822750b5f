// The current profile's working hours: the start-up check and the main timer's tick, which
// locks the PC when the hours run out, shuts Windows down about five minutes later, keeps the
// clock from being moved while a restriction is on, and switches the tray icon on once the
// taskbar exists. Portable: everything outside comes in through TimeRestrictionCalls.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "config/settings.h"
#include "config/time_of_day.h"
#include "config/working_hours.h"
#include "lock/lock_state.h"
#include "platform/local_time.h"
#include "platform/system_time.h"

namespace config {

constexpr std::uint32_t kTimerInterval = 3000;         // ms between two ticks of the main timer
constexpr std::uint32_t kShutdownGrace = 300000;       // ms counted after the hours ran out
constexpr std::uint32_t kStartedOutside = 0x7FFFFFFF;  // the grace counter when started too late
constexpr double kClockJumpMs = 60000;                 // a larger move of the clock is undone

// True when the time of day T lies within the working hours from L to R (fractions of a day):
// L itself belongs to them, R does not; L >= R runs over midnight, so equal bounds never
// restrict. Compared to the millisecond, so that a bound read back from its text matches the
// clock at that very time.
bool InTimeWindow(double T, double L, double R);

// The date-time of a calendar record (days since 1899-12-30, the time as fraction).
double DateTimeOf(const platform::SystemTime& time);

// Now: the local date and time.
double LocalNow();
// The universal date and time (UTC), as a date-time.
double UniversalNow();

// The warnings before the working hours end, in minutes before the stop, largest first.
constexpr int kWarningMinutes[] = {10, 5, 1};

// The balloon's text: "Your working time ends at 17:00, in 10 minutes." The end is a time of
// day; its seconds show only when it has any.
std::string HoursEndingText(double stopTimeOfDay, int minutesLeft);
// The time left today as the icon's hint and the status bar say it: "1 h 25 min left today",
// "40 min left today", the minutes counted up; "time is up" at 0; empty without an end.
std::string TimeLeftText(std::int64_t ms);
// Within the grace: "Your working time is over: this session ends in 4 minutes."
std::string GraceLeftText(std::int64_t graceLeftMs);

// What the monitor does outside itself. Calls left empty do nothing (now gives 0).
struct TimeRestrictionCalls {
    std::function<double()> now = LocalNow;
    // The clock guard compares the system time's advance in UTC, which neither a change of
    // daylight saving time nor of the time zone moves, with that of a count nobody can set
    // that goes on through sleep.
    std::function<double()> universalNow = UniversalNow;
    std::function<std::uint64_t()> millisecondsSinceStart = platform::MillisecondsSinceStart;
    // lock::SetSystemClock: reports nothing; a failure shows in the next reading of now.
    std::function<void(double localDateTime)> setSystemClock;
    // A notification from the tray icon that the hours end soon.
    std::function<void(const std::string& text)> warnHoursEnding;
    // Posts the lock message ("Vdxms01") with code 1 and lParam 0 to the main window.
    std::function<void()> postLock;
    // lock::RequestShutdown.
    std::function<void()> requestShutdown;
    std::function<bool()> trayIconActive;
    // A window of class "Shell_TrayWnd" exists (FindWindowA with no title).
    std::function<bool()> trayWindowExists;
    std::function<void()> activateTrayIcon;
    // Starts or stops the main timer.
    std::function<void(bool enabled)> setTimerEnabled;
    // The service's word on the time left today (its window, the account's allowance, time
    // granted at the lock): ms, 0 when out, kNoEnd for none; nothing without the service.
    std::function<std::optional<std::int64_t>()> serviceTimeLeft;
};

// The main window's time-restriction fields and its timer handler. Reads currentTimeLimit,
// currentHoursStart and currentHoursStop from the record at each call, so a save counts at
// once; writes the lock state's lastTickTime and timeExpired.
class TimeRestrictionMonitor {
public:
    // record and lockState must outlive the monitor.
    TimeRestrictionMonitor(const Settings& record, lock::LockState& lockState, TimeRestrictionCalls calls);

    // After the settings are loaded: started outside the hours, the first tick shuts down.
    void StartUpCheck();
    // Instead of StartUpCheck, in a copy started again after the hours ran out: the grace goes
    // on with graceLeftMs left (the shutdown is not brought forward, nor started again).
    void ResumeGrace(std::int64_t graceLeftMs);
    // One tick of the main timer.
    void Tick();
    // Woken from sleep or hibernation. The grace counts ticks, so a grace that was running goes
    // on with what it had left; its warning is given again now, one before the end at the next
    // tick.
    void Resumed();

    // The local date-time of the last tick as the guard trusts it: the clock's reading, or,
    // while the clock stands moved, the last accepted reading advanced by the elapsed count.
    double PrevTickTime() const { return prevTickTime_; }
    std::uint32_t GraceCounter() const { return graceCounter_; }
    // With the hours run out: ms of the grace left before the shutdown; 0 once it is due.
    std::int64_t GraceLeftMs() const;
    // The time left today at the last tick: ms, 0 once out, kNoEnd without an end.
    std::int64_t TimeLeftMs() const { return timeLeft_; }

private:
    WorkingHours Hours() const;
    // The date-time the hours are judged at, for a local date-time of this tick.
    double JudgedAt(double local) const;
    // The local date-time to go on with, after setting the clock back when it was moved.
    double GuardClock(double localNow);
    // The time left at this tick: the service's, where it gives one, else the window's.
    std::int64_t LeftAt(double judgedDateTime, const std::optional<std::int64_t>& serviceLeft) const;
    void WarnBeforeTheEnd(double judgedDateTime);

    const Settings& record_;
    lock::LockState& lockState_;
    TimeRestrictionCalls calls_;
    double prevTickTime_ = 0;
    // The zone's offset at the last reading of the clock, in days.
    double universalMinusLocal_ = 0;
    std::uint32_t graceCounter_ = 0;
    // The last accepted tick: its UTC reading and the count at it.
    bool anchored_ = false;
    double anchorUniversal_ = 0;
    std::uint64_t anchorMilliseconds_ = 0;
    // The smallest warning given on the way to the current stop; 0 for none yet.
    int warnedMinutes_ = 0;
    std::int64_t timeLeft_ = kNoEnd;
};

}  // namespace config
