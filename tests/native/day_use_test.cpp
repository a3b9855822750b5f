// The service's count of each account's use today and the more time granted at the lock, over
// fake clocks.
#include "service/day_use.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "tests/support/memory_files.h"

namespace service {
namespace {

const char kFile[] = "C:\\data\\day-use.txt";
const char kAnna[] = "S-1-5-21-1-2-3-1001";
// Times here are day numbers with the time of day as the fraction, so Monday at 18:00 is 45999.75.
constexpr double kMonday = 45999;  // 2025-12-08
constexpr std::int64_t kMinute = 60'000;
double Hm(int h, int m = 0) { return (h * 60 + m) / 1440.0; }

// Limits each day to 08:00-20:00 unless the week text says otherwise; an empty text leaves the
// window or the allowance unset.
config::WorkingHours Hours(const char* week, const char* allowance)
{
    config::WorkingHours h;
    h.limited = true;
    h.start = Hm(8);
    h.stop = Hm(20);
    h.week = config::ParseWeek(week);
    h.allowance = config::ParseAllowance(allowance);
    return h;
}

TEST(TimeLeftToday, TheWindowOrTheAllowanceWhicheverEndsFirst)
{
    const long monday = static_cast<long>(kMonday);
    const double at = kMonday + Hm(18);  // judged and universal alike: 18:00 on Monday
    struct Case {
        const char* name;
        const char* week;
        const char* allowance;
        DayUse use;
        std::int64_t left;
    };
    // The use holds the day, the time used, the time granted and the end of a grant. With 95 of 90
    // minutes used and 15 granted, 90 + 15 - 95 leaves 10. A grant until 18:30 gives 30 minutes at
    // 18:00 although the window closed at 17:00, but not when it belongs to the day before. "-"
    // forbids the day, while 00:00-00:00 sets no window and leaves the allowance to decide.
    const Case cases[] = {
        {"the window alone", "", "", {monday, 0, 0, 0}, 120 * kMinute},
        {"an allowance with more left than the window", "", "180", {monday, 30 * kMinute, 0, 0}, 120 * kMinute},
        {"the allowance ends first", "", "90", {monday, 60 * kMinute, 0, 0}, 30 * kMinute},
        {"the allowance used up", "", "90", {monday, 95 * kMinute, 0, 0}, 0},
        {"yesterday's use counts nothing today", "", "90", {monday - 1, 95 * kMinute, 0, 0}, 90 * kMinute},
        {"granted more of the allowance", "", "90", {monday, 95 * kMinute, 15 * kMinute, 0}, 10 * kMinute},
        {"Monday's window already over", "08:00-17:00", "", {monday, 0, 0, 0}, 0},
        {"held open by a grant",
         "08:00-17:00",
         "",
         {monday, 0, 0, std::llround((at * 1440 + 30) * kMinute)},
         30 * kMinute},
        {"a grant of yesterday holds nothing",
         "08:00-17:00",
         "",
         {monday - 1, 0, 0, std::llround((at * 1440 + 30) * kMinute)},
         0},
        {"a day without use", "-", "", {monday, 0, 0, 0}, 0},
        {"no window on the day, an allowance", "00:00-00:00", "45", {monday, 0, 0, 0}, 45 * kMinute},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TimeLeftToday(Hours(c.week, c.allowance), at, at, c.use), c.left);
    }
    // Without the limited flag neither the forbidden day nor the used-up allowance counts.
    config::WorkingHours off = Hours("-", "30");
    off.limited = false;
    EXPECT_EQ(TimeLeftToday(off, at, at, {monday, 95 * kMinute, 0, 0}), config::kNoEnd);
}

// Counted only while the session is in use (in front, unlocked); the awake clock stands still
// in sleep, and a long gap between two judgements counts one step at most.
TEST(UseClock, CountsOnlyWhileInUseAndAwake)
{
    // 2000 ms is the most a single step may add, so the stalled minute from 62500 to 122500 counts
    // 2000.
    UseClock clock(2000);
    struct Step {
        const char* name;
        bool inUse;
        std::int64_t now;
        std::int64_t counted;
    };
    // The steps share one clock, so their order matters. An interval counts when the session was
    // in use at both ends: unlocking at 61000 adds nothing for the time since 4000, and switching
    // away at 123500 drops the last second.
    const Step steps[] = {
        {"first judgement in use starts the count", true, 1000, 0},
        {"a second", true, 2000, 1000},
        {"another", true, 3000, 1000},
        {"locked", false, 4000, 0},
        {"still locked", false, 60000, 0},
        {"unlocked: counted from now", true, 61000, 0},
        {"a second", true, 62000, 1000},
        {"asleep for hours: the awake clock did not move", true, 62500, 500},
        {"the service stalled for a minute", true, 122500, 2000},
        {"switched away", false, 123500, 0},
    };
    for (const Step& s : steps)
        EXPECT_EQ(clock.Elapsed(s.inUse, s.now), s.counted) << s.name;
}

TEST(DayUseBook, KeptAcrossRestartsToTheMinuteAndNewEachDay)
{
    test_support::MemoryFiles files;
    const long monday = static_cast<long>(kMonday);
    {
        // Each block is one run of the service. What the next block finds must come from the file,
        // not from memory.
        DayUseBook book(files, kFile);
        EXPECT_EQ(book.Of(kAnna, monday).usedMs, 0) << "no file yet";
        for (int second = 0; second < 150; ++second)
            ASSERT_TRUE(book.Add(kAnna, monday, 1000));
        // The book in memory has all 150 seconds, although the last whole minute was at 120. The
        // grant that follows writes the full count.
        EXPECT_EQ(book.Of(kAnna, monday).usedMs, 150'000);
        ASSERT_TRUE(book.Grant(kAnna, monday, 30, kMonday + Hm(17)));
    }
    {
        // The service started again: what was written at the grant.
        DayUseBook book(files, kFile);
        const DayUse use = book.Of(kAnna, monday);
        EXPECT_EQ(use.usedMs, 150'000);
        EXPECT_EQ(use.grantedMs, 30 * kMinute);
        // A grant of 30 minutes at 17:00 both adds to the allowance and holds the window open
        // until 17:30.
        EXPECT_EQ(use.grantUntil, std::llround((kMonday + Hm(17, 30)) * 1440) * kMinute);
        for (int second = 0; second < 50; ++second)
            ASSERT_TRUE(book.Add(kAnna, monday, 1000));
    }
    {
        // Without a grant, the count is written at each whole minute: 3 of the 200 s.
        DayUseBook book(files, kFile);
        // 150 s from the file and 50 more make 200 s; the last write was at 180, so a restart
        // loses the remaining 20.
        EXPECT_EQ(book.Of(kAnna, monday).usedMs, 180'000);
        EXPECT_EQ(book.Of(kAnna, monday + 1).usedMs, 0) << "a new day";
        ASSERT_TRUE(book.Add(kAnna, monday + 1, 61'000));
        EXPECT_EQ(book.Of(kAnna, monday).usedMs, 0) << "only today is kept";
    }
    // The first line has a day that is no number and the second a negative use. Both are passed
    // over, and the good line after them is still read.
    files.Put(kFile, "S-1-5-21-9 x 1 2 3\nS-1-5-21-8 45999 -5 0 0\n" + std::string(kAnna) + " 45999 120000 0 0\n");
    DayUseBook damaged(files, kFile);
    EXPECT_EQ(damaged.Of("S-1-5-21-9", monday).usedMs, 0);
    EXPECT_EQ(damaged.Of("S-1-5-21-8", monday).usedMs, 0);
    EXPECT_EQ(damaged.Of(kAnna, monday).usedMs, 120'000) << "a damaged line spoils no other";
    // The fields of a line are separated by spaces, so an account with a space in it would shift
    // those behind it.
    EXPECT_FALSE(damaged.Grant("two words", monday, 15, kMonday)) << "no section breaks the file's lines";
}

}  // namespace
}  // namespace service
