#include "config/time_restriction.h"

#include <cmath>
#include <utility>

#include "platform/local_time.h"

namespace config {
namespace {

constexpr double kMillisecondsPerDay = 86400000.0;

double Milliseconds(double days)
{
    return std::round(days * kMillisecondsPerDay);
}

template <class F, class... Args>
void Call(const F& f, Args&&... args)
{
    if (f) f(std::forward<Args>(args)...);
}

// Days from 1899-12-30 to a date of the proleptic Gregorian calendar.
long DaysOf(int year, int month, int day)
{
    year -= month <= 2 ? 1 : 0;
    const long era = (year >= 0 ? year : year - 399) / 400;
    const long yearOfEra = year - era * 400;
    const long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468 + 25569;  // 25569: 1899-12-30 to 1970-01-01
}

}  // namespace

bool InTimeWindow(double T, double L, double R)
{
    const double t = Milliseconds(T);
    const double l = Milliseconds(L);
    const double r = Milliseconds(R);
    if (l < r) return l <= t && t < r;
    return t >= l || t < r;
}

double TimeOfDay(double dateTime)
{
    // Before 1899-12-30 the fraction counts back from the date: -1.25 is 06:00.
    const double ms = Milliseconds(std::fabs(dateTime - std::trunc(dateTime)));
    return ms >= kMillisecondsPerDay ? 0 : ms / kMillisecondsPerDay;
}

double DateTimeOf(const platform::SystemTime& time)
{
    const double date = static_cast<double>(DaysOf(time.year, time.month, time.day));
    const double ms = ((time.hour * 60.0 + time.minute) * 60.0 + time.second) * 1000.0 + time.milliseconds;
    const double fraction = ms / kMillisecondsPerDay;
    return date < 0 ? date - fraction : date + fraction;
}

double LocalNow()
{
    return DateTimeOf(platform::LocalTimeNow());
}

TimeRestrictionMonitor::TimeRestrictionMonitor(const Settings& record, lock::LockState& lockState,
                                               TimeRestrictionCalls calls)
    : record_(record), lockState_(lockState), calls_(std::move(calls))
{
}

void TimeRestrictionMonitor::StartUpCheck()
{
    const double now = calls_.now ? calls_.now() : 0;
    if (record_.currentTimeLimit && !InTimeWindow(TimeOfDay(now), record_.currentHoursStart, record_.currentHoursStop)) {
        graceCounter_ = kStartedOutside;
        lockState_.timeExpired = true;
    }
}

void TimeRestrictionMonitor::Tick()
{
    // Off while it runs: a message box or the shutdown request pumps messages.
    Call(calls_.setTimerEnabled, false);

    lockState_.lastTickTime = calls_.now ? calls_.now() : 0;

    // Set back to the last accepted tick, which stays the reference until the clock agrees.
    if (record_.currentTimeLimit && prevTickTime_ != 0 &&
        Milliseconds(std::fabs(lockState_.lastTickTime - prevTickTime_)) > kClockJumpMs)
        Call(calls_.setSystemClock, prevTickTime_);
    else
        prevTickTime_ = lockState_.lastTickTime;

    if (lockState_.timeExpired) {
        if (graceCounter_ > kShutdownGrace)
            Call(calls_.requestShutdown);
        else
            graceCounter_ += kTimerInterval;
    } else if (record_.currentTimeLimit &&
               !InTimeWindow(TimeOfDay(prevTickTime_), record_.currentHoursStart, record_.currentHoursStop)) {
        graceCounter_ = 0;
        lockState_.timeExpired = true;
        Call(calls_.postLock);
    }

    if (!(calls_.trayIconActive && calls_.trayIconActive()) && calls_.trayWindowExists && calls_.trayWindowExists())
        Call(calls_.activateTrayIcon);

    Call(calls_.setTimerEnabled, true);
}

}  // namespace config
