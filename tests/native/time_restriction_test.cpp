// The working-hours window, the start-up check and the main timer's tick over a fake clock.
#include "config/time_restriction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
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

double Hms(int h, int m = 0, int s = 0)
{
    return (h * 3600 + m * 60 + s) * kSecond;
}

// A bound as the settings file gives it back: written as text and read again.
double Stored(double time)
{
    return StrToFloat(FloatToStr(time, '.'), '.');
}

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
    const Case cases[] = {
        {kDay, 0},
        {kDay + 0.5, 0.5},
        {kDay + Hms(17), Hms(17)},
        {kDay + 1 - 0.0004 * kSecond, 0},  // rounds up to the next midnight
        {-1.25, 0.25},                    // 1899-12-29 06:00
        {0.375, 0.375},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(TimeOfDay(c.dateTime), c.expected) << c.dateTime;
}

TEST(DateTimeOf, CountsDaysFrom18991230)
{
    struct Case {
        platform::SystemTime time;
        double expected;
    };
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
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(config::DateTimeOf(c.time), c.expected) << c.expected;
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
            if (clockAccepts) clock = local;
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
        return calls;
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
        for (int i = 0; from + i * 3 * kSecond < to; ++i) TickAt(from + i * 3 * kSecond);
    }

    Settings record;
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
    const Case cases[] = {
        {"hours run out, taskbar there", kDay + Hms(16, 59, 58), kDay + Hms(17, 0, 1), false, false,
         {"timer off", "now", "post lock", "tray active?", "taskbar?", "activate tray", "timer on"}},
        {"clock moved", kDay + Hms(10), kDay + Hms(10, 2), false, true,
         {"timer off", "now", "set clock", "tray active?", "timer on"}},
        {"started too late", 0, kDay + Hms(18), true, true, {"timer off", "now", "shutdown", "tray active?", "timer on"}},
        {"inside the hours", kDay + Hms(10), kDay + Hms(10, 0, 3), false, true,
         {"timer off", "now", "tray active?", "timer on"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state.timeExpired = false;
        Settings r;
        r.currentTimeLimit = true;
        r.currentHoursStart = Hms(9);
        r.currentHoursStop = Hms(17);
        clock = c.from ? c.from : c.to;
        config::TimeRestrictionMonitor m(r, state, Calls());
        if (c.from) m.Tick();
        if (c.expiredBefore) m.StartUpCheck();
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

    for (int after = 1; after <= 101; ++after) TickAt(kDay + Hms(17, 0, 1 + 3 * after));
    EXPECT_TRUE(shutdownTicks.empty()) << "grace counted to " << monitor.GraceCounter();
    EXPECT_EQ(monitor.GraceCounter(), 303000u);

    TickAt(kDay + Hms(17, 0, 1 + 3 * 102));
    EXPECT_EQ(shutdownTicks, std::vector<int>{1 + 102});
}

// The lock screen shows the warning whatever the clock says: only the tick counts.
TEST_F(MonitorTest, GraceCountsTicksNotTheClock)
{
    Restrict(Hms(9), Hms(17));
    TickAt(kDay + Hms(18));
    for (int i = 0; i < 101; ++i) TickAt(kDay + Hms(18));  // a clock that stands still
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
        Settings r;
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
        Settings r;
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
    for (int i = 0; i <= 2880; ++i) TickAt(kDay + i * 30 * kSecond);  // a whole day and then some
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
    for (int i = 0; i < 50; ++i) TickAt(clock + 3 * kSecond);
    state.timeExpired = false;
    TickAt(clock + 3 * kSecond);
    EXPECT_EQ(lockTicks, (std::vector<int>{2, 53}));
    for (int i = 0; i < 102; ++i) TickAt(clock + 3 * kSecond);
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

}  // namespace
