// The working-hours monitor wired to the lock's real SetSystemClock, with only SetSystemTime
// replaced: the machine's clock is never moved.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "config/time_restriction.h"
#include "lock/lock_state.h"
#include "lock/system_controls.h"
#include "platform/local_time.h"
#include "platform/win32/system_time_win32.h"

namespace {

constexpr double kSecond = 1.0 / 86400;

std::string Text(const SYSTEMTIME& t)
{
    char text[40];
    wsprintfA(text, "%04u-%02u-%02u %02u:%02u:%02u.%03u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond,
              t.wMilliseconds);
    return text;
}

class TimeRestrictionOnWindows : public ::testing::Test {
protected:
    TimeRestrictionOnWindows()
    {
        record.currentTimeLimit = true;  // equal bounds: the hours never run out, the clock guard is on
        calls.now = [this] { return clock; };
        // UTC as far from the fake local clock as the real one is from the real local time;
        // the count stands still unless a test lets time pass.
        SYSTEMTIME local;
        SYSTEMTIME universal;
        GetLocalTime(&local);
        GetSystemTime(&universal);
        const double offset = config::DateTimeOf(platform::FromWindowsTime(universal)) -
                              config::DateTimeOf(platform::FromWindowsTime(local));
        calls.universalNow = [this, offset] { return clock + offset; };
        calls.millisecondsSinceStart = [this] { return count; };
        calls.setSystemClock = lock::SetSystemClock;
    }
    lock::SystemCalls Fakes()
    {
        lock::SystemCalls fakes = lock::CurrentSystemCalls();
        fakes.setSystemTime = [this](const platform::SystemTime& universal) {
            given.push_back(universal);
            return accepted;
        };
        fakes.exitWindows = [](std::uint32_t) {
            ADD_FAILURE() << "the real ExitWindowsEx was about to be called";
            return false;
        };
        return fakes;
    }

    config::Settings record;
    lock::LockState state;
    config::TimeRestrictionCalls calls;
    double clock = 0;
    std::uint64_t count = 1000;
    bool accepted = false;
    std::vector<platform::SystemTime> given;
    lock::ScopedSystemCalls guard{Fakes()};
};

// The clock is set so that it reads the previous tick's local time again, refused or not.
TEST_F(TimeRestrictionOnWindows, MovedClockIsSetBackThroughSetSystemClockAtEveryTickUntilItHolds)
{
    SYSTEMTIME local;
    GetLocalTime(&local);  // today: the zone's state now is the one the conversion uses
    const double previous = config::DateTimeOf(platform::FromWindowsTime(local));
    config::TimeRestrictionMonitor monitor(record, state, calls);

    clock = previous;
    monitor.Tick();
    clock = previous + 120 * kSecond;
    monitor.Tick();
    clock += 3 * kSecond;
    monitor.Tick();
    ASSERT_EQ(given.size(), 2u) << "a refused setting is tried again";

    for (const platform::SystemTime& universal : given) {
        const SYSTEMTIME utc = platform::ToWindowsTime(universal);
        SYSTEMTIME back{};
        ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &utc, &back)) << Text(utc);
        EXPECT_EQ(Text(back), Text(local)) << "universal " << Text(utc);
    }

    accepted = true;
    monitor.Tick();
    clock = previous + 3 * kSecond;  // the clock reads the set time again
    monitor.Tick();
    clock += 50 * kSecond;
    monitor.Tick();
    EXPECT_EQ(given.size(), 3u) << "50 seconds are accepted";
}

TEST_F(TimeRestrictionOnWindows, NoRestrictionNeverSetsTheClock)
{
    record.currentTimeLimit = false;
    config::TimeRestrictionMonitor monitor(record, state, calls);
    clock = 46000.5;
    monitor.Tick();
    clock += 1;
    monitor.Tick();
    EXPECT_TRUE(given.empty());
}

// The monitor's own clock reads what GetLocalTime reads.
TEST(LocalNow, IsTheLocalTimeAsADateTime)
{
    SYSTEMTIME before;
    GetLocalTime(&before);
    const double now = config::LocalNow();
    SYSTEMTIME after;
    GetLocalTime(&after);
    EXPECT_LE(config::DateTimeOf(platform::FromWindowsTime(before)), now) << Text(before);
    EXPECT_LE(now, config::DateTimeOf(platform::FromWindowsTime(after))) << Text(after);
}

// The guard's clocks read what GetSystemTime and GetTickCount64 read.
TEST(UniversalNow, IsTheSystemTimeAsADateTime)
{
    SYSTEMTIME before;
    GetSystemTime(&before);
    const double now = config::UniversalNow();
    SYSTEMTIME after;
    GetSystemTime(&after);
    EXPECT_LE(config::DateTimeOf(platform::FromWindowsTime(before)), now) << Text(before);
    EXPECT_LE(now, config::DateTimeOf(platform::FromWindowsTime(after))) << Text(after);
}

TEST(UniversalNow, MillisecondsSinceStartIsTheTickCount)
{
    const ULONGLONG before = GetTickCount64();
    const std::uint64_t first = platform::MillisecondsSinceStart();
    Sleep(100);
    const std::uint64_t second = platform::MillisecondsSinceStart();
    const ULONGLONG after = GetTickCount64();
    EXPECT_LE(before, first);
    EXPECT_LE(second, after);
    EXPECT_GE(second - first, 80u);
}

}  // namespace
