// The working-hours window, the start-up check and the main timer's tick over a fake clock.
#include "config/time_restriction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lock/lock_state.h"
#include "lock/system_clock.h"
#include "store/convert.h"
#include "tests/support/calendar.h"

namespace {

using config::InTimeWindow;
using config::TimeOfDay;
using Events = std::vector<std::string>;

constexpr double kDay = 46000;  // 2025-12-09, any date will do
constexpr double kSecond = 1.0 / 86400;

double Hms(int h, int m = 0, int s = 0) { return (h * 3600 + m * 60 + s) * kSecond; }

// A bound as the settings file gives it back: written as text and read again.
double Stored(double time) { return store::ParseDouble(store::FormatDouble(time, '.'), '.'); }

// ---- InTimeWindow -----------------------------------------------------------------------

struct WindowCase {
    const char* name;
    double left;
    double right;
    double time;
    bool inside;
};

const WindowCase kWindowCases[] = {
    {"09-17 at the start", Hms(9), Hms(17), Hms(9), true},
    {"09-17 a second before the stop", Hms(9), Hms(17), Hms(16, 59, 59), true},
    {"09-17 at the stop", Hms(9), Hms(17), Hms(17), false},
    {"09-17 a second before the start", Hms(9), Hms(17), Hms(8, 59, 59), false},
    {"09-17 at midnight", Hms(9), Hms(17), 0, false},
    {"22-06 late evening", Hms(22), Hms(6), Hms(23, 30), true},
    {"22-06 early morning", Hms(22), Hms(6), Hms(5, 59), true},
    {"22-06 at midnight", Hms(22), Hms(6), 0, true},
    {"22-06 at the start", Hms(22), Hms(6), Hms(22), true},
    {"22-06 at the stop", Hms(22), Hms(6), Hms(6), false},
    {"22-06 at noon", Hms(22), Hms(6), Hms(12), false},
    {"22-06 a second before the start", Hms(22), Hms(6), Hms(21, 59, 59), false},
    {"00-17 at midnight", 0, Hms(17), 0, true},
    {"17-00 a second before midnight", Hms(17), 0, Hms(23, 59, 59), true},
    {"17-00 at midnight", Hms(17), 0, 0, false},
};

TEST(InTimeWindow, StartBelongsToTheHoursStopDoesNot)
{
    for (const WindowCase& c : kWindowCases) {
        EXPECT_EQ(InTimeWindow(c.time, c.left, c.right), c.inside) << c.name;
        // As the tick sees it: bounds read back from the file, the time of day of a date-time.
        EXPECT_EQ(InTimeWindow(TimeOfDay(kDay + c.time), Stored(c.left), Stored(c.right)), c.inside)
            << c.name << ", bounds from the file, time from a date";
    }
}

TEST(InTimeWindow, EqualBoundsNeverRestrict)
{
    for (const double bound : {0.0, Hms(9), Hms(17), Hms(23, 59, 59)}) {
        for (const double time : {0.0, bound, bound - kSecond, bound + kSecond, Hms(12), Hms(23, 59, 59)}) {
            EXPECT_TRUE(InTimeWindow(time, bound, bound)) << "bound " << bound << " time " << time;
            EXPECT_TRUE(InTimeWindow(TimeOfDay(kDay + time), Stored(bound), Stored(bound)))
                << "bound " << bound << " time " << time << " from the file";
        }
    }
}

// ---- Time of day and date-time ----------------------------------------------------------

TEST(TimeOfDay, IsTheFractionToTheMillisecond)
{
    struct Case {
        double dateTime;
        double expected;
    };
    // clang-format off
    const Case cases[] = {
        {kDay, 0},
        {kDay + 0.5, 0.5},
        {kDay + Hms(17), Hms(17)},
        {kDay + 1 - 0.0004 * kSecond, 0},  // rounds up to the next midnight
        {-1.25, 0.25},                    // 1899-12-29 06:00
        {0.375, 0.375},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(TimeOfDay(c.dateTime), c.expected) << c.dateTime;
}

// The settings store the bounds and the monitor compares them through this one conversion:
// both must agree at the edges, or a bound written by one misses the clock read by the other.
TEST(TimeOfDay, BoundariesOfTheOneConversion)
{
    constexpr double kMs = kSecond / 1000;
    const double lastMs = 86399999 / 86400000.0;
    const double tie = 86399999.5 / 86400000.0;  // 23:59:59.9995
    struct Case {
        const char* name;
        double dateTime;
        double expected;
        const char* stored;  // as the settings file writes it
    };
    const Case cases[] = {
        {"17:30 alone", 17.5 / 24, 17.5 / 24, "0.729166666666667"},
        {"17:30 on a date", kDay + 17.5 / 24, 17.5 / 24, "0.729166666666667"},
        {"17:30 on a date before 1899", -kDay - 17.5 / 24, 17.5 / 24, "0.729166666666667"},
        {"23:59:59.9995 rounds to midnight", tie, 0, "0"},
        {"23:59:59.9995 on a date", kDay + tie, 0, "0"},
        {"23:59:59.9994 stays in the day", kDay + Hms(23, 59, 59) + 999.4 * kMs, lastMs, "0.999999988425926"},
        {"-1.25 is 06:00, not 18:00", -1.25, 0.25, "0.25"},
        {"-0.75 is 18:00 of 1899-12-30", -0.75, 0.75, "0.75"},
        {"-2 minus 23:59:59.9995", -2 - tie, 0, "0"},
        {"-0 is midnight", -0.0, 0, "0"},
    };
    for (const Case& c : cases) {
        const double t = TimeOfDay(c.dateTime);
        EXPECT_EQ(t, c.expected) << c.name;
        EXPECT_GE(t, 0) << c.name;
        EXPECT_LT(t, 1) << c.name;
        EXPECT_EQ(store::FormatDouble(t, '.'), c.stored) << c.name;
        EXPECT_EQ(TimeOfDay(Stored(t)), t) << c.name << ": read back from the file";
    }
}

TEST(DateTimeOf, CountsDaysFrom18991230)
{
    struct Case {
        platform::SystemTime time;
        double expected;
    };
    // clang-format off
    const Case cases[] = {
        {Calendar(1899, 12, 30), 0},
        {Calendar(1900, 1, 1), 2},
        {Calendar(1899, 12, 29, 6), -1.25},
        {Calendar(2001, 12, 25, 8, 30, 5), 37250 + Hms(8, 30, 5)},
        {Calendar(2024, 2, 29, 12), 45351.5},
        {Calendar(2000, 3, 1), 36586},
        {Calendar(9999, 12, 31), 2958465},
        {Calendar(1, 1, 1), -693593},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(config::DateTimeOf(c.time), c.expected) << c.expected;
}

// Against the lock's own breakdown, which counts the other way.
TEST(DateTimeOf, RoundTripsThroughTheClockBreakdown)
{
    for (int year : {1600, 1899, 1900, 1970, 2000, 2024, 2100, 9999}) {
        for (int month = 1; month <= 12; ++month) {
            for (int day : {1, 15, 28}) {
                const platform::SystemTime t = Calendar(year, month, day, 23, 59, 58, 999);
                platform::SystemTime back;
                ASSERT_TRUE(lock::DateTimeToSystemTime(config::DateTimeOf(t), back));
                EXPECT_EQ(back.year * 10000 + back.month * 100 + back.day, year * 10000 + month * 100 + day);
                EXPECT_EQ(back.hour * 10000000 + back.minute * 100000 + back.second * 1000 + back.milliseconds,
                          235958999);
            }
        }
    }
}

// ---- The tick over a fake clock -----------------------------------------------------------

class MonitorTest : public ::testing::Test {
protected:
    void Restrict(double left, double right)
    {
        record.currentTimeLimit = true;
        record.currentHoursStart = Stored(left);
        record.currentHoursStop = Stored(right);
    }

    config::TimeRestrictionCalls Calls()
    {
        config::TimeRestrictionCalls calls;
        calls.now = [this] {
            events.push_back("now");
            return clock;
        };
        calls.setSystemClock = [this](double local) {
            events.push_back("set clock");
            clockSets.push_back(local);
            if (clockAccepts)
                clock = local;
        };
        calls.postLock = [this] {
            events.push_back("post lock");
            lockTicks.push_back(ticks);
        };
        calls.requestShutdown = [this] {
            events.push_back("shutdown");
            shutdownTicks.push_back(ticks);
        };
        calls.trayIconActive = [this] {
            events.push_back("tray active?");
            return trayActive;
        };
        calls.trayWindowExists = [this] {
            events.push_back("taskbar?");
            return taskbar;
        };
        calls.activateTrayIcon = [this] {
            events.push_back("activate tray");
            trayActive = true;
        };
        calls.setTimerEnabled = [this](bool enabled) { events.push_back(enabled ? "timer on" : "timer off"); };
        // UTC a fixed offset from the local clock; the count moves only where a test lets time pass.
        calls.universalNow = [this] { return clock + universalOffset; };
        calls.millisecondsSinceStart = [this] { return elapsed; };
        calls.warnHoursEnding = [this](const std::string& text) { warnings.push_back({ticks, text}); };
        return calls;
    }

    // Time passes: the clock and the count both advance, then a tick.
    void Pass(double seconds)
    {
        elapsed += static_cast<std::uint64_t>(seconds * 1000);
        TickAt(clock + seconds * kSecond);
    }

    // One tick with the clock reading this date-time.
    void TickAt(double dateTime)
    {
        clock = dateTime;
        Tick();
    }
    void Tick()
    {
        ++ticks;
        events.clear();
        monitor.Tick();
    }
    // Ticks every 3 s from this date-time (the first one at it) up to but not including the end.
    void TickEvery3s(double from, double to)
    {
        for (int i = 0; from + i * 3 * kSecond < to; ++i)
            TickAt(from + i * 3 * kSecond);
    }

    config::Settings record;
    lock::LockState state;
    double clock = kDay + Hms(12);
    bool clockAccepts = true;
    bool trayActive = true;
    bool taskbar = true;
    int ticks = 0;
    Events events;
    std::vector<double> clockSets;
    std::vector<int> lockTicks;
    std::vector<int> shutdownTicks;
    double universalOffset = 0;
    std::uint64_t elapsed = 0;
    std::vector<std::pair<int, std::string>> warnings;  // tick, text
    config::TimeRestrictionMonitor monitor{record, state, Calls()};
};

TEST_F(MonitorTest, StepsRunInOrderWithTheTimerOffMeanwhile)
{
    struct Case {
        const char* name;
        double from;  // the previous tick
        double to;    // this tick
        bool expiredBefore;
        bool trayActiveBefore;
        Events expected;
    };
    // clang-format off
    const Case cases[] = {
        {"hours run out, taskbar there", kDay + Hms(16, 59, 58), kDay + Hms(17, 0, 1), false, false,
         {"timer off", "now", "post lock", "tray active?", "taskbar?", "activate tray", "timer on"}},
        {"clock moved", kDay + Hms(10), kDay + Hms(10, 2), false, true,
         {"timer off", "now", "set clock", "tray active?", "timer on"}},
        {"started too late", 0, kDay + Hms(18), true, true, {"timer off", "now", "shutdown", "tray active?", "timer on"}},
        {"inside the hours", kDay + Hms(10), kDay + Hms(10, 0, 3), false, true,
         {"timer off", "now", "tray active?", "timer on"}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state.timeExpired = false;
        config::Settings r;
        r.currentTimeLimit = true;
        r.currentHoursStart = Hms(9);
        r.currentHoursStop = Hms(17);
        clock = c.from ? c.from : c.to;
        config::TimeRestrictionMonitor m(r, state, Calls());
        if (c.from)
            m.Tick();
        if (c.expiredBefore)
            m.StartUpCheck();
        trayActive = c.trayActiveBefore;
        clock = c.to;
        events.clear();
        m.Tick();
        EXPECT_EQ(events, c.expected);
        EXPECT_EQ(state.lastTickTime, c.to) << "lastTickTime is the clock's reading, moved or not";
    }
}

TEST_F(MonitorTest, ExpiryPostsOneLockAtTheFirstTickOutsideTheHours)
{
    Restrict(Hms(9), Hms(17));
    TickEvery3s(kDay + Hms(16, 58), kDay + Hms(17, 10));

    ASSERT_EQ(lockTicks.size(), 1u) << "one lock request per expiry, through grace and shutdown";
    EXPECT_EQ(lockTicks[0], 41) << "the tick at 17:00:00";
    EXPECT_TRUE(state.timeExpired);
}

TEST_F(MonitorTest, ShutdownComesAtThe102ndTickAfterTheExpiry)
{
    Restrict(Hms(9), Hms(17));
    TickAt(kDay + Hms(17, 0, 1));
    ASSERT_EQ(lockTicks, std::vector<int>{1});
    ASSERT_EQ(monitor.GraceCounter(), 0u);

    for (int after = 1; after <= 101; ++after)
        TickAt(kDay + Hms(17, 0, 1 + 3 * after));
    EXPECT_TRUE(shutdownTicks.empty()) << "grace counted to " << monitor.GraceCounter();
    EXPECT_EQ(monitor.GraceCounter(), 303000u);

    TickAt(kDay + Hms(17, 0, 1 + 3 * 102));
    EXPECT_EQ(shutdownTicks, std::vector<int>{1 + 102});
}

// Asleep for hours a minute into the grace: awake again, the warning says what is left and the
// shutdown comes when the grace has run its remaining ticks, never at the first one.
TEST_F(MonitorTest, ASleepInsideTheGraceGoesOnWhereItStoodWithTheWarningAgain)
{
    Restrict(Hms(9), Hms(17));
    clock = kDay + Hms(16, 59, 59);
    Pass(0);
    Pass(3);
    ASSERT_EQ(lockTicks.size(), 1u);
    const int expiredAt = ticks;
    for (int i = 0; i < 20; ++i)
        Pass(3);  // a minute of the grace
    const std::int64_t left = monitor.GraceLeftMs();
    warnings.clear();

    elapsed += 3 * 3600 * 1000;  // three hours asleep: the count and the clock went on
    clock += 3.0 / 24;
    monitor.Resumed();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].second, "Your working time is over: this session ends in 4 minutes.");
    EXPECT_EQ(monitor.GraceLeftMs(), left) << "the sleep took nothing off the grace";

    Pass(3);
    EXPECT_TRUE(shutdownTicks.empty()) << "shut down on waking";
    EXPECT_TRUE(clockSets.empty()) << "a sleep is no moved clock";
    while (shutdownTicks.empty() && ticks < expiredAt + 200)
        Pass(3);
    EXPECT_EQ(shutdownTicks, std::vector<int>{expiredAt + 102});
}

// Before the end, a sleep resets the warnings: the next tick within ten minutes warns again.
TEST_F(MonitorTest, WokenNearTheEndTheWarningComesAgain)
{
    Restrict(Hms(9), Hms(17));
    TickAt(kDay + Hms(16, 52));
    ASSERT_EQ(warnings.size(), 1u);
    TickAt(kDay + Hms(16, 52, 3));
    ASSERT_EQ(warnings.size(), 1u) << "once per approach";
    monitor.Resumed();
    EXPECT_EQ(warnings.size(), 1u) << "nothing run out yet: the tick warns";
    TickAt(kDay + Hms(16, 52, 6));
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[1].second, config::HoursEndingText(Hms(17), 8));
}

// The lock screen shows the warning whatever the clock says: only the tick counts.
TEST_F(MonitorTest, GraceCountsTicksNotTheClock)
{
    Restrict(Hms(9), Hms(17));
    TickAt(kDay + Hms(18));
    for (int i = 0; i < 101; ++i)
        TickAt(kDay + Hms(18));  // a clock that stands still
    EXPECT_TRUE(shutdownTicks.empty());
    TickAt(kDay + Hms(18));
    EXPECT_EQ(shutdownTicks, std::vector<int>{103});
}

TEST_F(MonitorTest, StartUpCheck)
{
    struct Case {
        const char* name;
        bool timeLimit;
        double left, right, start;
        bool shutsDown;
    };
    const Case cases[] = {
        {"after the hours", true, Hms(9), Hms(17), Hms(18), true},
        {"a second before the start", true, Hms(9), Hms(17), Hms(8, 59, 59), true},
        {"at the stop", true, Hms(9), Hms(17), Hms(17), true},
        {"inside the hours", true, Hms(9), Hms(17), Hms(12), false},
        {"at the start", true, Hms(9), Hms(17), Hms(9), false},
        {"night shift, inside", true, Hms(22), Hms(6), Hms(2), false},
        {"night shift, outside", true, Hms(22), Hms(6), Hms(12), true},
        {"equal bounds", true, Hms(12), Hms(12), Hms(3), false},
        {"no restriction", false, Hms(9), Hms(17), Hms(18), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state.timeExpired = false;
        shutdownTicks.clear();
        lockTicks.clear();
        ticks = 0;
        config::Settings r;
        r.currentTimeLimit = c.timeLimit;
        r.currentHoursStart = Stored(c.left);
        r.currentHoursStop = Stored(c.right);
        config::TimeRestrictionMonitor m(r, state, Calls());
        clock = kDay + c.start;

        m.StartUpCheck();
        EXPECT_EQ(state.timeExpired, c.shutsDown);
        ticks = 1;
        clock += 3 * kSecond;
        m.Tick();

        EXPECT_EQ(shutdownTicks, c.shutsDown ? std::vector<int>{1} : std::vector<int>{}) << "no five-minute grace";
        EXPECT_TRUE(lockTicks.empty()) << "an expiry found at start-up posts no lock";
    }
}

// A copy killed during the grace and started again with the grace it had left shuts down at
// the tick the first one would have; started outside the hours, it does not shut down at once.
TEST_F(MonitorTest, AResumedGraceEndsWhereTheFirstWouldHave)
{
    struct Case {
        const char* name;
        int ticksBeforeTheKill;  // grace ticks the first copy counted
        std::int64_t lostMs;     // time between the kill and the new copy's resume
        int ticksToTheShutdown;  // of the new copy
    };
    // The first copy shuts down at the 102nd tick after its expiry tick.
    const Case cases[] = {
        {"killed at the expiry", 0, 0, 102},
        {"killed after one tick", 1, 0, 101},
        {"killed half way", 50, 0, 52},
        {"killed with no grace left", 100, 0, 2},
        {"a second lost in the restart counts", 50, 1000, 51},
        // The count is past the grace, which says 0 left, as at the tick before: 3 s later.
        {"killed after the last grace tick", 101, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state.timeExpired = false;
        config::Settings r;
        r.currentTimeLimit = true;
        r.currentHoursStart = Stored(Hms(9));
        r.currentHoursStop = Stored(Hms(17));
        config::TimeRestrictionMonitor first(r, state, Calls());
        clock = kDay + Hms(17, 0, 1);
        first.Tick();
        ASSERT_TRUE(state.timeExpired);
        EXPECT_EQ(first.GraceLeftMs(), 300000);
        for (int i = 0; i < c.ticksBeforeTheKill; ++i)
            first.Tick();
        EXPECT_EQ(first.GraceLeftMs(), std::max(0, 300000 - 3000 * c.ticksBeforeTheKill));

        // The new copy: its process state starts afresh, outside the hours.
        state.timeExpired = false;
        lockTicks.clear();
        shutdownTicks.clear();
        ticks = 0;
        config::TimeRestrictionMonitor second(r, state, Calls());
        second.ResumeGrace(first.GraceLeftMs() - c.lostMs);
        EXPECT_TRUE(state.timeExpired);
        EXPECT_EQ(second.GraceLeftMs(), std::max<std::int64_t>(0, first.GraceLeftMs() - c.lostMs));
        while (shutdownTicks.empty() && ticks < 200) {
            ++ticks;
            second.Tick();
        }
        EXPECT_EQ(ticks, c.ticksToTheShutdown) << "ticks of the new copy up to the shutdown";
        EXPECT_TRUE(lockTicks.empty()) << "the lock comes from the start order, not from a new expiry";
    }
}

TEST_F(MonitorTest, AResumedGraceIsHeldToTheGrace)
{
    Restrict(Hms(9), Hms(17));
    clock = kDay + Hms(18);
    monitor.ResumeGrace(-5);
    EXPECT_EQ(monitor.GraceLeftMs(), 0);
    monitor.ResumeGrace(10 * 300000);
    EXPECT_EQ(monitor.GraceLeftMs(), 300000) << "no more than a whole grace";
    monitor.ResumeGrace(0);
    Tick();
    EXPECT_TRUE(shutdownTicks.empty()) << "the tick that ends the grace, as in the first copy";
    Tick();
    EXPECT_EQ(shutdownTicks, std::vector<int>{2});
}

TEST_F(MonitorTest, StartedOutsideTheHoursHasNoGraceLeft)
{
    Restrict(Hms(9), Hms(17));
    clock = kDay + Hms(18);
    monitor.StartUpCheck();
    EXPECT_EQ(monitor.GraceLeftMs(), 0);
}

TEST_F(MonitorTest, ClockGuard)
{
    struct Case {
        const char* name;
        bool timeLimit;
        double jumpSeconds;
        bool setBack;
    };
    const Case cases[] = {
        {"two minutes forward", true, 120, true},
        {"fifty seconds forward", true, 50, false},
        {"exactly a minute", true, 60, false},
        {"a minute and a millisecond", true, 60.001, true},
        {"two minutes back", true, -120, true},
        {"a day forward", true, 86400, true},
        {"no restriction, two minutes", false, 120, false},
        {"no restriction, an hour back", false, -3600, false},
        {"no restriction, a day", false, 86400, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clockSets.clear();
        clockAccepts = false;
        config::Settings r;
        r.currentTimeLimit = c.timeLimit;  // equal bounds: the hours never run out
        config::TimeRestrictionMonitor m(r, state, Calls());
        const double before = kDay + Hms(10);
        const double after = before + c.jumpSeconds * kSecond;
        clock = before;
        m.Tick();
        clock = after;
        m.Tick();

        EXPECT_EQ(clockSets, c.setBack ? std::vector<double>{before} : std::vector<double>{});
        EXPECT_EQ(m.PrevTickTime(), c.setBack ? before : after);
        EXPECT_EQ(state.lastTickTime, after);
    }
}

TEST_F(MonitorTest, FirstTickHasNothingToCompareWith)
{
    record.currentTimeLimit = true;
    TickAt(kDay + Hms(10));
    EXPECT_TRUE(clockSets.empty());
    EXPECT_EQ(monitor.PrevTickTime(), kDay + Hms(10));
}

TEST_F(MonitorTest, FailedClockSettingIsRetriedAtEveryTickUntilItHolds)
{
    record.currentTimeLimit = true;
    clockAccepts = false;
    const double accepted = kDay + Hms(10);
    TickAt(accepted);
    TickAt(accepted + Hms(0, 2));
    TickAt(accepted + Hms(0, 2, 3));
    TickAt(accepted + Hms(0, 2, 6));
    EXPECT_EQ(clockSets, std::vector<double>(3, accepted)) << "always the last accepted tick";

    clockAccepts = true;
    TickAt(accepted + Hms(0, 2, 9));
    EXPECT_EQ(clock, accepted);
    TickAt(clock + 3 * kSecond);
    TickAt(clock + 3 * kSecond);
    EXPECT_EQ(clockSets.size(), 4u) << "the clock agrees again";
    EXPECT_DOUBLE_EQ(monitor.PrevTickTime(), accepted + 6 * kSecond);
}

// The working hours are checked at the last accepted tick, not at the moved clock.
TEST_F(MonitorTest, ClockMovedPastTheStopIsSetBackAndDoesNotLock)
{
    Restrict(Hms(9), Hms(17));
    TickAt(kDay + Hms(16, 59));
    TickAt(kDay + Hms(17, 5));
    EXPECT_EQ(clockSets, std::vector<double>{kDay + Hms(16, 59)});
    EXPECT_TRUE(lockTicks.empty());
    EXPECT_FALSE(state.timeExpired);

    TickEvery3s(clock + 3 * kSecond, kDay + Hms(17, 0, 3));
    EXPECT_EQ(lockTicks.size(), 1u) << "the hours do run out when the clock gets there";
}

TEST_F(MonitorTest, EqualBoundsNeverLockNorShutDown)
{
    Restrict(Hms(8), Hms(8));
    for (int i = 0; i <= 2880; ++i)
        TickAt(kDay + i * 30 * kSecond);  // a whole day and then some
    EXPECT_TRUE(lockTicks.empty());
    EXPECT_TRUE(shutdownTicks.empty());
    EXPECT_TRUE(clockSets.empty());
    EXPECT_FALSE(state.timeExpired);
}

TEST_F(MonitorTest, NoRestrictionNeverLocks)
{
    record.currentHoursStart = Hms(9);
    record.currentHoursStop = Hms(17);
    TickEvery3s(kDay + Hms(16, 59), kDay + Hms(17, 10));
    EXPECT_TRUE(lockTicks.empty());
    EXPECT_TRUE(shutdownTicks.empty());
    EXPECT_FALSE(state.timeExpired);
}

// The record is read at each tick: an edit counts before the next one.
TEST_F(MonitorTest, RestrictionEditedWhileRunning)
{
    TickAt(kDay + Hms(18));
    Restrict(Hms(9), Hms(17));
    TickAt(kDay + Hms(18, 0, 3));
    EXPECT_EQ(lockTicks, std::vector<int>{2});

    // The settings model clears the flag when the restriction is edited: a new expiry, a new grace.
    for (int i = 0; i < 50; ++i)
        TickAt(clock + 3 * kSecond);
    state.timeExpired = false;
    TickAt(clock + 3 * kSecond);
    EXPECT_EQ(lockTicks, (std::vector<int>{2, 53}));
    for (int i = 0; i < 102; ++i)
        TickAt(clock + 3 * kSecond);
    EXPECT_EQ(shutdownTicks, std::vector<int>{53 + 102});

    record.currentTimeLimit = false;
    state.timeExpired = false;
    TickAt(clock + 3 * kSecond);
    EXPECT_EQ(lockTicks.size(), 2u);
}

TEST_F(MonitorTest, TrayIconActivatedOnceTheTaskbarExists)
{
    trayActive = false;
    taskbar = false;
    int activations = 0;
    for (int i = 0; i < 3; ++i) {
        TickAt(clock + 3 * kSecond);
        activations += std::count(events.begin(), events.end(), "activate tray");
    }
    EXPECT_EQ(activations, 0);

    taskbar = true;
    TickAt(clock + 3 * kSecond);
    EXPECT_EQ(std::count(events.begin(), events.end(), "activate tray"), 1);
    for (int i = 0; i < 3; ++i) {
        TickAt(clock + 3 * kSecond);
        EXPECT_EQ(std::count(events.begin(), events.end(), "activate tray"), 0);
        EXPECT_EQ(std::count(events.begin(), events.end(), "taskbar?"), 0) << "no look for it once active";
    }
}

// ---- The clock guard against a clock nobody can set --------------------------------------

// A machine in a time zone whose bias changes at one instant (daylight saving time, or the
// user picking another zone). The truth is UTC and the count since start; the system clock is
// the truth plus whatever someone set; the local time follows from it by the zone's rules.
struct ZoneMachine {
    ZoneMachine(double changeAt, int before, int after, double universal)
        : change(changeAt), biasBefore(before), biasAfter(after), truth(universal)
    {
    }

    double change;   // UTC date-time of the change
    int biasBefore;  // minutes: UTC = local + bias
    int biasAfter;
    double truth;  // UTC
    double clockOffset = 0;
    std::uint64_t count = 50000000;
    bool clockAccepts = true;
    std::vector<double> sets;
    std::vector<double> locals;  // the local time at each tick

    double SystemUniversal() const { return truth + clockOffset; }
    int Bias(double universal) const { return universal < change ? biasBefore : biasAfter; }
    double Local() const { return SystemUniversal() - Bias(SystemUniversal()) / 1440.0; }
    void Pass(double seconds)
    {
        truth += seconds * kSecond;
        count += static_cast<std::uint64_t>(std::llround(seconds * 1000));
    }

    // The test's calls, with this machine's clocks.
    config::TimeRestrictionCalls Calls(config::TimeRestrictionCalls calls)
    {
        calls.now = [this] {
            locals.push_back(Local());
            return Local();
        };
        calls.universalNow = [this] { return SystemUniversal(); };
        calls.millisecondsSinceStart = [this] { return count; };
        calls.setSystemClock = [this](double local) {
            sets.push_back(local);
            // As lock::SetSystemClock does it: with the bias of the state the zone is in now.
            if (clockAccepts)
                clockOffset = local + Bias(SystemUniversal()) / 1440.0 - truth;
        };
        return calls;
    }
};

double Utc(int year, int month, int day, int hour, int minute = 0)
{
    return config::DateTimeOf(Calendar(year, month, day, hour, minute));
}

struct ZoneChange {
    const char* name;
    double change;
    int before;
    int after;
};

// 2026's changes, at their instants in UTC.
const ZoneChange kZoneChanges[] = {
    {"Berlin, summer time begins", Utc(2026, 3, 29, 1), -60, -120},
    {"Berlin, summer time ends", Utc(2026, 10, 25, 1), -120, -60},
    {"Sydney, summer time ends", Utc(2026, 4, 4, 16), -660, -600},
    {"Sydney, summer time begins", Utc(2026, 10, 3, 16), -600, -660},
    {"New York, summer time begins", Utc(2026, 3, 8, 7), 300, 240},
    {"New York, summer time ends", Utc(2026, 11, 1, 6), 240, 300},
    {"zone changed from Berlin to New York", Utc(2026, 6, 10, 12), -120, 240},
    {"zone changed from New York to Sydney", Utc(2026, 6, 10, 12), 240, -600},
};

TEST_F(MonitorTest, DaylightSavingAndZoneChangesAreNoTampering)
{
    for (const ZoneChange& z : kZoneChanges) {
        SCOPED_TRACE(z.name);
        ZoneMachine machine{z.change, z.before, z.after, z.change - 10 * 60 * kSecond};
        config::Settings r;
        r.currentTimeLimit = true;  // equal bounds: the guard runs, the hours never end
        config::TimeRestrictionMonitor m(r, state, machine.Calls(Calls()));
        for (int i = 0; i < 400; ++i) {
            m.Tick();
            machine.Pass(3);
        }
        EXPECT_TRUE(machine.sets.empty()) << "set to " << machine.sets.front();
        // The local clock did jump by the change: a guard on local time would have undone it.
        double jump = 0;
        for (std::size_t i = 1; i < machine.locals.size(); ++i)
            jump = std::max(jump, std::fabs(machine.locals[i] - machine.locals[i - 1] - 3 * kSecond));
        EXPECT_NEAR(jump * 1440, std::abs(z.after - z.before), 0.001);
        EXPECT_NEAR(m.PrevTickTime(), machine.Local() - 3 * kSecond, 1e-8) << "the tick trusts the clock";
    }
}

TEST_F(MonitorTest, TwoHourSleepIsNoTamperingAndTheHoursEndedInItLockAtOnce)
{
    for (const ZoneChange& z : kZoneChanges) {
        SCOPED_TRACE(z.name);
        state.timeExpired = false;
        lockTicks.clear();
        // Asleep across the change, from two hours before it.
        ZoneMachine machine{z.change, z.before, z.after, z.change - 2.0 / 24 + 30 * kSecond};
        config::Settings r;
        r.currentTimeLimit = true;
        const double localAtSleep = machine.Local();
        r.currentHoursStart = Stored(TimeOfDay(localAtSleep - 1.0 / 24));
        r.currentHoursStop = Stored(TimeOfDay(localAtSleep + 1.0 / 24 - 0.25 / 24));  // ends in the sleep
        config::TimeRestrictionMonitor m(r, state, machine.Calls(Calls()));
        ticks = 1;
        m.Tick();
        machine.Pass(3);
        ticks = 2;
        m.Tick();
        machine.Pass(2 * 3600);
        ticks = 3;
        m.Tick();
        EXPECT_TRUE(machine.sets.empty());
        EXPECT_EQ(lockTicks, std::vector<int>{3}) << "the first tick after waking finds the hours over";
    }
}

// Hours kept with the zone they were saved in end at the same instant whatever zone the user
// picks meanwhile; hours from a file without their zone follow the local clock, as before.
TEST_F(MonitorTest, HoursKeptWithTheirZoneEndAtTheSameInstantAfterAZoneChange)
{
    const ZoneChange moves[] = {
        {"Berlin to Sao Paulo", Utc(2026, 6, 10, 12), -120, 180},
        {"Berlin to Kiritimati", Utc(2026, 6, 10, 12), -120, -840},
    };
    for (const ZoneChange& z : moves) {
        for (const bool kept : {true, false}) {
            SCOPED_TRACE(std::string(z.name) + (kept ? ", zone kept" : ", zone not kept"));
            state.timeExpired = false;
            lockTicks.clear();
            // Saved in Berlin: working until 15:00 there, 13:00 UTC, an hour after the change.
            ZoneMachine machine{z.change, z.before, z.after, z.change - 60 * kSecond};
            config::Settings r;
            r.currentTimeLimit = true;
            r.currentHoursStart = Hms(8);
            r.currentHoursStop = Hms(15);
            r.currentZoneKept = kept;
            r.currentZoneBias = z.before;
            config::TimeRestrictionMonitor m(r, state, machine.Calls(Calls()));
            m.StartUpCheck();
            ASSERT_FALSE(state.timeExpired);
            int lockedAt = -1;
            for (ticks = 1; ticks <= 2 * 1200 && lockedAt < 0; ++ticks) {
                m.Tick();
                if (!lockTicks.empty())
                    lockedAt = ticks;
                machine.Pass(3);
            }
            // The first tick at or past 13:00 UTC, 61 minutes after the start.
            const int endTick = (61 * 60) / 3 + 1;
            if (kept)
                EXPECT_EQ(lockedAt, endTick);
            else
                EXPECT_NE(lockedAt, endTick) << "the local clock judged it, so the move counts";
        }
    }
}

struct MoveCase {
    const char* name;
    double seconds;  // the system clock moved by this
    bool setBack;
};

// clang-format off
const MoveCase kMoves[] = {
    {"an hour forward", 3600, true},
    {"two hours back", -7200, true},
    {"61 seconds forward", 61, true},
    {"61 seconds back", -61, true},
    {"59 seconds forward", 59, false},
    {"a day forward", 86400, true},
};
// clang-format on

TEST_F(MonitorTest, AMovedClockIsSetBackToTheTruthInEveryZone)
{
    for (const ZoneChange& z : kZoneChanges) {
        for (const MoveCase& c : kMoves) {
            SCOPED_TRACE(std::string(z.name) + ", " + c.name);
            // Moved shortly before the change, so that the moved clock may stand on its other side.
            ZoneMachine machine{z.change, z.before, z.after, z.change - 30 * kSecond};
            config::Settings r;
            r.currentTimeLimit = true;
            config::TimeRestrictionMonitor m(r, state, machine.Calls(Calls()));
            m.Tick();
            machine.Pass(3);
            machine.clockOffset = c.seconds * kSecond;
            m.Tick();
            ASSERT_EQ(machine.sets.size(), c.setBack ? 1u : 0u);
            if (c.setBack) {
                EXPECT_NEAR(machine.clockOffset * 86400000, 0, 0.5) << "ms off the truth";
            }
            for (int i = 0; i < 50; ++i) {
                machine.Pass(3);
                m.Tick();
            }
            EXPECT_EQ(machine.sets.size(), c.setBack ? 1u : 0u) << "set once, then the clock agrees";
        }
    }
}

// A user who may set the clock moves it two hours back a minute before their hours end. The
// clock cannot be set again here: the hours still end on time, counted from the elapsed count.
TEST_F(MonitorTest, WhereSettingItBackFailsTheHoursCountFromTheElapsedCount)
{
    Restrict(Hms(9), Hms(17));
    clockAccepts = false;
    TickAt(kDay + Hms(16, 59));
    clock -= 2.0 / 24;  // 14:59 on the clock
    for (int i = 0; i < 25; ++i)
        Pass(3);
    constexpr double kMs = kSecond / 1000;
    EXPECT_EQ(clockSets.size(), 25u) << "tried at every tick";
    EXPECT_NEAR(clockSets.back(), kDay + Hms(17, 0, 15), kMs) << "the time it should show";
    EXPECT_NEAR(monitor.PrevTickTime(), kDay + Hms(17, 0, 15), kMs);
    EXPECT_EQ(lockTicks, std::vector<int>{21}) << "at 17:00 as counted, 15:00 on the clock";
    EXPECT_NEAR(state.lastTickTime, kDay + Hms(15, 0, 15), kMs) << "the lock screen sees the clock's reading";

    for (int i = 0; i < 97; ++i)
        Pass(3);
    EXPECT_EQ(shutdownTicks, std::vector<int>{21 + 102});
}

TEST_F(MonitorTest, WithoutARestrictionNothingIsGuarded)
{
    TickAt(kDay + Hms(10));
    elapsed += 3000;
    TickAt(kDay + Hms(12));
    Pass(3);
    EXPECT_TRUE(clockSets.empty());
    record.currentTimeLimit = true;
    Pass(3);
    clock += 0.5;
    Pass(3);
    EXPECT_EQ(clockSets, std::vector<double>{kDay + Hms(12, 0, 9)}) << "guarded from the next tick on, from there";
}

// ---- Warnings before the hours end ---------------------------------------------------------

TEST(HoursEndingText, NamesTheEndAndTheMinutesLeft)
{
    struct Case {
        double stop;
        int minutes;
        const char* text;
    };
    const Case cases[] = {
        {Hms(17), 10, "Your working time ends at 17:00, in 10 minutes."},
        {Hms(17, 30), 5, "Your working time ends at 17:30, in 5 minutes."},
        {Hms(6, 5), 1, "Your working time ends at 06:05, in 1 minute."},
        {0, 7, "Your working time ends at 00:00, in 7 minutes."},
        {Hms(23, 59, 30), 1, "Your working time ends at 23:59:30, in 1 minute."},
        {Stored(Hms(17, 30)), 2, "Your working time ends at 17:30, in 2 minutes."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(config::HoursEndingText(c.stop, c.minutes), c.text);
}

TEST_F(MonitorTest, WarnsTenFiveAndOneMinuteBeforeTheEnd)
{
    struct Case {
        const char* name;
        double left, right;  // the hours
        double from;         // first tick, every 3 s up to the stop
        std::vector<std::string> warned;
    };
    const std::string at17 = "Your working time ends at 17:00, in ";
    const std::string at6 = "Your working time ends at 06:00, in ";
    // clang-format off
    const Case cases[] = {
        {"all three", Hms(9), Hms(17), Hms(16, 45), {at17 + "10 minutes.", at17 + "5 minutes.", at17 + "1 minute."}},
        {"over midnight", Hms(22), Hms(6), Hms(5, 45), {at6 + "10 minutes.", at6 + "5 minutes.", at6 + "1 minute."}},
        {"started seven minutes before", Hms(9), Hms(17), Hms(16, 53),
         {at17 + "7 minutes.", at17 + "5 minutes.", at17 + "1 minute."}},
        {"started 30 s before", Hms(9), Hms(17), Hms(16, 59, 30), {at17 + "1 minute."}},
        {"equal bounds never end", Hms(17), Hms(17), Hms(16, 45), {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        warnings.clear();
        state.timeExpired = false;
        config::Settings r;
        r.currentTimeLimit = true;
        r.currentHoursStart = Stored(c.left);
        r.currentHoursStop = Stored(c.right);
        config::TimeRestrictionMonitor m(r, state, Calls());
        for (double t = kDay + c.from; t < kDay + c.right + 30 * kSecond; t += 3 * kSecond) {
            clock = t;
            m.Tick();
        }
        std::vector<std::string> texts;
        for (const auto& w : warnings)
            texts.push_back(w.second);
        EXPECT_EQ(texts, c.warned);
    }
}

TEST_F(MonitorTest, WarningsComeAtTheirTicksAndAgainForTheNextEnd)
{
    Restrict(Hms(9), Hms(17));
    TickAt(kDay + Hms(16, 49));
    while (clock < kDay + Hms(16, 59, 27))
        Pass(3);
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_EQ(warnings[0].first, 21) << "16:50:00";
    EXPECT_EQ(warnings[1].first, 121) << "16:55:00";
    EXPECT_EQ(warnings[2].first, 201) << "16:59:00";

    // The hours are moved on before they end: the new end is warned of again.
    record.currentHoursStop = Stored(Hms(18));
    Pass(50 * 60 + 30);
    Pass(3);
    Pass(3);
    ASSERT_EQ(warnings.size(), 4u);
    EXPECT_EQ(warnings[3].second, "Your working time ends at 18:00, in 10 minutes.");

    // No restriction, no warnings.
    record.currentTimeLimit = false;
    while (clock < kDay + Hms(17, 59, 30))
        Pass(3);
    EXPECT_EQ(warnings.size(), 4u);
    EXPECT_TRUE(clockSets.empty());
}

// A day of the week with its own window ends at its own stop, warned of like the one window's;
// a day with no use is outside from its first tick.
TEST_F(MonitorTest, EachDayOfTheWeekEndsAtItsOwnStop)
{
    Restrict(Hms(9), Hms(17));
    record.currentWeek = config::ParseWeek(";13:00-15:30;-");  // kDay is a Tuesday
    TickEvery3s(kDay + Hms(15, 15), kDay + Hms(15, 30, 1));
    std::vector<std::string> texts;
    for (const auto& w : warnings)
        texts.push_back(w.second);
    const std::string at1530 = "Your working time ends at 15:30, in ";
    EXPECT_EQ(texts, (std::vector<std::string>{at1530 + "10 minutes.", at1530 + "5 minutes.", at1530 + "1 minute."}));
    ASSERT_EQ(lockTicks.size(), 1u);
    EXPECT_EQ(lockTicks[0], ticks) << "at 15:30:00";

    config::Settings wednesday = record;
    lock::LockState fresh;
    config::TimeRestrictionMonitor m(wednesday, fresh, Calls());
    clock = kDay + 1 + Hms(12);
    m.StartUpCheck();
    EXPECT_TRUE(fresh.timeExpired) << "Wednesday: no use";
    clock = kDay - 1 + Hms(12);
    lock::LockState monday;
    config::TimeRestrictionMonitor m2(wednesday, monday, Calls());
    m2.StartUpCheck();
    EXPECT_FALSE(monday.timeExpired) << "Monday keeps the one window";
}

TEST(TimeLeftText, HoursAndMinutesCountedUp)
{
    struct Case {
        std::int64_t ms;
        const char* text;
    };
    const Case cases[] = {
        {-1, ""},
        {0, "time is up"},
        {1, "1 min left today"},
        {60'000, "1 min left today"},
        {60'001, "2 min left today"},
        {59 * 60'000 + 1, "1 h left today"},
        {85 * 60'000, "1 h 25 min left today"},
        {24 * 60 * 60'000, "24 h left today"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(config::TimeLeftText(c.ms), c.text) << c.ms;
}

// Where the service runs, its word on the time left counts: an allowance only it counts runs
// out with the same warnings, lock and grace, and time it granted at the lock ends the grace.
TEST_F(MonitorTest, TheServicesTimeLeftEndsTheDayAndItsGrantGivesItBack)
{
    Restrict(Hms(8), Hms(20));
    std::optional<std::int64_t> serviceLeft = 11 * 60'000;
    config::TimeRestrictionCalls calls = Calls();
    calls.serviceTimeLeft = [&serviceLeft] { return serviceLeft; };
    config::TimeRestrictionMonitor m(record, state, calls);
    for (int tick = 0; tick < 11 * 20; ++tick) {
        clock += 3 * kSecond;
        elapsed += 3000;
        m.Tick();
        *serviceLeft -= 3000;
    }
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_EQ(warnings[0].second.substr(warnings[0].second.size() - 11), "10 minutes.");
    EXPECT_EQ(warnings[2].second.substr(warnings[2].second.size() - 9), "1 minute.");
    EXPECT_FALSE(state.timeExpired);
    EXPECT_EQ(m.TimeLeftMs(), 3000);

    serviceLeft = 0;
    m.Tick();
    EXPECT_TRUE(state.timeExpired) << "the allowance used up, inside the window";
    EXPECT_EQ(m.TimeLeftMs(), 0);
    for (int tick = 0; tick < 10; ++tick)
        m.Tick();
    EXPECT_GT(m.GraceLeftMs(), 0);
    EXPECT_LT(m.GraceLeftMs(), static_cast<std::int64_t>(config::kShutdownGrace));

    serviceLeft = 30 * 60'000;  // granted at the lock
    m.Tick();
    EXPECT_FALSE(state.timeExpired);
    EXPECT_EQ(m.TimeLeftMs(), 30 * 60'000);

    // No end in the service's reading, nor an answer: the copy's own window stands.
    auto moveTo = [this](double dateTime) {
        elapsed += static_cast<std::uint64_t>(std::llround((dateTime - clock) * 86'400'000));
        clock = dateTime;
    };
    moveTo(kDay + Hms(19, 30));
    for (const std::optional<std::int64_t> word :
         {std::optional<std::int64_t>(config::kNoEnd), std::optional<std::int64_t>()}) {
        serviceLeft = word;
        m.Tick();
        EXPECT_EQ(m.TimeLeftMs(), 30 * 60'000);
    }
    moveTo(kDay + Hms(20));
    m.Tick();
    EXPECT_TRUE(state.timeExpired);
}

}  // namespace
