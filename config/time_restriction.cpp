/*
 * Decides whether the working hours are over and drives the warnings, the lock and the shutdown
 * that follow. StartUpCheck judges the first moment, then each Tick checks the clock, works out
 * the time left and either counts the grace period or marks the session expired. The expiry flag
 * lives in the shared lock state, while the monitor keeps the grace counter, the clock anchor and
 * the last warning shown. The offset between universal and local time must be measured, by
 * StartUpCheck or GuardClock, before JudgedAt uses it. Date-times are days as doubles, compared as
 * whole milliseconds.
 */
#include "config/time_restriction.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "config/working_hours.h"
#include "platform/local_time.h"

namespace config {
namespace {

constexpr double kMillisecondsPerDay = 86400000.0;

// Rounding to whole milliseconds keeps noise in the last digits of a double from deciding a
// comparison at a boundary.
double Milliseconds(double days) { return std::round(days * kMillisecondsPerDay); }

// An empty callback is skipped, so the owner may leave out those it has no use for.
template <class F, class... Args>
void Call(const F& f, Args&&... args)
{
    if (f)
        f(std::forward<Args>(args)...);
}

// Days from 1899-12-30 to a date of the proleptic Gregorian calendar.
long DaysOf(int year, int month, int day)
{
    // The year is counted from March, which puts the leap day at its end; January and February
    // belong to the year before.
    year -= month <= 2 ? 1 : 0;
    const long era = (year >= 0 ? year : year - 399) / 400;
    const long yearOfEra = year - era * 400;
    // Whole days before the month, March being 0: April gives (153 + 2) / 5 = 31.
    const long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468 + 25569;  // 25569: 1899-12-30 to 1970-01-01
}

}  // namespace

// The start belongs to the window and the stop does not. A start after the stop spans midnight:
// 22:00 to 06:00 accepts 23:00 and 05:59 but not 06:00. Equal ends accept the whole day.
bool InTimeWindow(double T, double L, double R)
{
    const double t = Milliseconds(T);
    const double l = Milliseconds(L);
    const double r = Milliseconds(R);
    if (l < r)
        return l <= t && t < r;
    return t >= l || t < r;
}

double DateTimeOf(const platform::SystemTime& time)
{
    const double date = static_cast<double>(DaysOf(time.year, time.month, time.day));
    const double ms = ((time.hour * 60.0 + time.minute) * 60.0 + time.second) * 1000.0 + time.milliseconds;
    const double fraction = ms / kMillisecondsPerDay;
    // Before 1899-12-30 the fraction is subtracted, since its absolute value is the time: 06:00 on
    // day -1 is -1.25, as TimeOfDay reads it.
    return date < 0 ? date - fraction : date + fraction;
}

double LocalNow() { return DateTimeOf(platform::LocalTimeNow()); }

double UniversalNow() { return DateTimeOf(platform::UniversalTimeNow()); }

std::string HoursEndingText(double stopTimeOfDay, int minutesLeft)
{
    // Takes a full date-time too, as TimeOfDay drops the date. 0.729166... gives 63000 seconds,
    // shown as 17:30; seconds appear only when not zero.
    const auto seconds = static_cast<unsigned>(Milliseconds(TimeOfDay(stopTimeOfDay)) / 1000);
    auto twoDigits = [](unsigned n) {
        return std::string{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
    };
    std::string end = twoDigits(seconds / 3600) + ":" + twoDigits(seconds / 60 % 60);
    if (seconds % 60 != 0)
        end += ":" + twoDigits(seconds % 60);
    return "Your working time ends at " + end + ", in " + std::to_string(minutesLeft) +
           (minutesLeft == 1 ? " minute." : " minutes.");
}

std::string TimeLeftText(std::int64_t ms)
{
    if (ms < 0)
        return {};
    if (ms == 0)
        return "time is up";
    // Rounded up, so 1 ms still reads "1 min"; 7,200,000 ms reads "2 h left today", without
    // minutes.
    const std::int64_t minutes = (ms + 59'999) / 60'000;
    const std::string hours = minutes >= 60 ? std::to_string(minutes / 60) + " h " : std::string();
    return hours + (minutes % 60 != 0 || hours.empty() ? std::to_string(minutes % 60) + " min " : std::string()) +
           "left today";
}

std::string GraceLeftText(std::int64_t graceLeftMs)
{
    const auto minutes = static_cast<int>((graceLeftMs + 59999) / 60000);
    return "Your working time is over: this session ends in " + std::to_string(minutes) +
           (minutes == 1 ? " minute." : " minutes.");
}

TimeRestrictionMonitor::TimeRestrictionMonitor(const Settings& record, lock::LockState& lockState,
                                               TimeRestrictionCalls calls)
    : record_(record), lockState_(lockState), calls_(std::move(calls))
{
}

WorkingHours TimeRestrictionMonitor::Hours() const
{
    WorkingHours hours;
    hours.limited = record_.currentTimeLimit;
    hours.start = record_.currentHoursStart;
    hours.stop = record_.currentHoursStop;
    hours.zoneKept = record_.currentZoneKept;
    hours.zoneBias = record_.currentZoneBias;
    hours.week = record_.currentWeek;
    return hours;
}

// Universal time is derived from the local time given, so a time corrected by GuardClock is
// corrected in both.
double TimeRestrictionMonitor::JudgedAt(double local) const
{
    return JudgedDateTime(Hours(), local, local + universalMinusLocal_);
}

void TimeRestrictionMonitor::StartUpCheck()
{
    const double now = calls_.now ? calls_.now() : 0;
    universalMinusLocal_ = calls_.universalNow ? calls_.universalNow() - now : 0;
    // Only the flag and the counter are set here; with the flag already up, Tick goes straight to
    // its grace branch and does not post the lock.
    if (OutsideHours(Hours(), now, now + universalMinusLocal_)) {
        graceCounter_ = kStartedOutside;
        lockState_.timeExpired = true;
    }
}

void TimeRestrictionMonitor::ResumeGrace(std::int64_t graceLeftMs)
{
    const std::int64_t left = graceLeftMs < 0 ? 0 : graceLeftMs > kShutdownGrace ? kShutdownGrace : graceLeftMs;
    // The counter holds grace used, not grace left, so the clamped remainder is turned round.
    graceCounter_ = static_cast<std::uint32_t>(kShutdownGrace - left);
    lockState_.timeExpired = true;
}

std::int64_t TimeRestrictionMonitor::GraceLeftMs() const
{
    // Tick can step the counter past the grace period, hence the test before subtracting.
    return graceCounter_ >= kShutdownGrace ? 0 : static_cast<std::int64_t>(kShutdownGrace - graceCounter_);
}

void TimeRestrictionMonitor::Resumed()
{
    // Forgetting the last warning lets the next tick show the one due again.
    warnedMinutes_ = 0;
    if (lockState_.timeExpired && graceCounter_ < kShutdownGrace)
        Call(calls_.warnHoursEnding, GraceLeftText(GraceLeftMs()));
}

void TimeRestrictionMonitor::Tick()
{
    // Off while it runs: a message box or the shutdown request pumps messages.
    Call(calls_.setTimerEnabled, false);

    lockState_.lastTickTime = calls_.now ? calls_.now() : 0;
    // Must precede JudgedAt, because it also refreshes the universal offset.
    prevTickTime_ = GuardClock(lockState_.lastTickTime);
    const std::optional<std::int64_t> serviceLeft =
        calls_.serviceTimeLeft ? calls_.serviceTimeLeft() : std::optional<std::int64_t>();
    timeLeft_ = LeftAt(JudgedAt(prevTickTime_), serviceLeft);

    if (lockState_.timeExpired && serviceLeft && *serviceLeft > 0) {
        // The administrator granted more time at the lock: the service holds it.
        lockState_.timeExpired = false;
        // A later expiry then gets the full grace period.
        graceCounter_ = 0;
    }
    if (lockState_.timeExpired) {
        // The counter stops here, so the request is repeated on each tick while the session stays
        // expired.
        if (graceCounter_ > kShutdownGrace)
            Call(calls_.requestShutdown);
        else
            graceCounter_ += kTimerInterval;
    } else if (timeLeft_ == 0) {
        graceCounter_ = 0;
        lockState_.timeExpired = true;
        // Posted once per expiry: the next tick finds the flag set and counts grace instead.
        Call(calls_.postLock);
    }

    if (!(calls_.trayIconActive && calls_.trayIconActive()) && calls_.trayWindowExists && calls_.trayWindowExists())
        Call(calls_.activateTrayIcon);

    // After the tray icon's step: the first tick may find the hours near their end.
    WarnBeforeTheEnd(JudgedAt(prevTickTime_));

    Call(calls_.setTimerEnabled, true);
}

double TimeRestrictionMonitor::GuardClock(double localNow)
{
    const double universal = calls_.universalNow ? calls_.universalNow() : localNow;
    // The jump test uses universal time, so a zone or daylight saving change alone is no jump.
    universalMinusLocal_ = universal - localNow;
    const std::uint64_t count = calls_.millisecondsSinceStart ? calls_.millisecondsSinceStart() : 0;
    if (record_.currentTimeLimit && anchored_) {
        const auto elapsed = static_cast<std::int64_t>(count - anchorMilliseconds_);
        // Anchored at 12:00 with 60,000 ms counted since, 12:01 is expected; a clock showing 11:00
        // is 61 minutes behind, and local time is moved on by as much.
        const double expected = anchorUniversal_ + static_cast<double>(elapsed) / kMillisecondsPerDay;
        if (std::fabs(Milliseconds(universal - expected)) > kClockJumpMs) {
            // The last accepted tick stays the reference until the clock agrees; meanwhile the
            // hours count from the elapsed count, whether setting the clock worked or not.
            const double local = localNow + (expected - universal);
            Call(calls_.setSystemClock, local);
            return local;
        }
    }
    // Without a time limit the anchor simply follows the clock.
    anchored_ = true;
    anchorUniversal_ = universal;
    anchorMilliseconds_ = count;
    return localNow;
}

std::int64_t TimeRestrictionMonitor::LeftAt(double judgedDateTime, const std::optional<std::int64_t>& serviceLeft) const
{
    // The service reads the same hours and adds what only it knows; where it sees no end, the
    // copy's own reading stands (a save the service has not read yet).
    if (serviceLeft && *serviceLeft != kNoEnd)
        return *serviceLeft;
    return WindowLeftMs(Hours(), judgedDateTime);
}

void TimeRestrictionMonitor::WarnBeforeTheEnd(double judgedDateTime)
{
    const std::int64_t left = lockState_.timeExpired ? kNoEnd : timeLeft_;
    int due = 0;
    for (const int minutes : kWarningMinutes) {
        // The last matching entry wins, so the order of kWarningMinutes matters.
        if (left > 0 && left <= minutes * 60000)
            due = minutes;
    }
    // Further away than the first warning: the next approach warns again.
    if (due == 0) {
        warnedMinutes_ = 0;
        return;
    }
    // Each warning shows once per approach; only a smaller step warns again.
    if (warnedMinutes_ != 0 && due >= warnedMinutes_)
        return;
    warnedMinutes_ = due;
    // At 17:15:30 with 870,000 ms left, the text names 17:30 and 15 minutes.
    const double stop = judgedDateTime + static_cast<double>(left) / kMillisecondsPerDay;
    Call(calls_.warnHoursEnding, HoursEndingText(stop, static_cast<int>((left + 59999) / 60000)));
}

}  // namespace config
