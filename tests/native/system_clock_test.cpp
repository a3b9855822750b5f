// Date-time breakdown, local-to-universal conversion and the choice of bias.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <ostream>

#include "lock/lock_state.h"
#include "lock/system_clock.h"
#include "tests/support/calendar.h"

namespace platform {

// Sits in the type's own namespace so that argument-dependent lookup finds it from inside
// GoogleTest's templates. It compares the weekday too, so a right date with a wrong weekday still
// fails a test.
bool operator==(const SystemTime& a, const SystemTime& b)
{
    return a.year == b.year && a.month == b.month && a.dayOfWeek == b.dayOfWeek && a.day == b.day && a.hour == b.hour &&
           a.minute == b.minute && a.second == b.second && a.milliseconds == b.milliseconds;
}

// GoogleTest picks this up by the same lookup; without it a failed comparison would print the
// struct as raw bytes.
void PrintTo(const SystemTime& t, std::ostream* os)
{
    // An ordinary value takes 29 characters, and snprintf cuts longer text short rather than
    // writing past the end.
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u dow %u", t.year, t.month, t.day, t.hour,
                  t.minute, t.second, t.milliseconds, t.dayOfWeek);
    *os << text;
}

}  // namespace platform

namespace {

using platform::SystemTime;
using platform::TimeZoneBiases;
using platform::TimeZoneState;

// Sunday must stay 0 and Saturday 6: the day-by-day walk below steps the weekday with modulo 7.
enum Weekday : std::uint16_t { Sun, Mon, Tue, Wed, Thu, Fri, Sat };

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12, as it indexes the table after subtracting one; February of a leap
// year bypasses the table.
int DaysInMonth(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// The date-time for a calendar date and time, counted out year by year (independent of the
// code under test); before 1899-12-30 the time of day is subtracted.
double Encode(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    // Starting one day early lets the day of the month be added as it stands: for 0001-01-01
    // neither loop runs, and -693594 + 1 gives -693593.
    long days = -693594;  // 0001-01-01 is day -693593
    for (int year = 1; year < y; ++year)
        days += IsLeap(year) ? 366 : 365;
    for (int month = 1; month < mo; ++month)
        days += DaysInMonth(y, month);
    days += d;
    // The 60.0 makes the whole sum floating-point, so the division keeps its fraction: 06:00 is
    // 21600000 / 86400000 = 0.25.
    const double time = (((h * 60.0 + mi) * 60 + s) * 1000 + ms) / 86400000.0;
    // The fraction grows away from zero on negative days: 1899-12-29 06:00 is day -1 with 0.25, so
    // -1.25 and not -0.75.
    return days >= 0 ? days + time : days - time;
}

// The weekday given by the caller replaces whatever Calendar put there, so each expected weekday
// is written out by hand in the tables.
SystemTime Time(int y, int mo, int d, Weekday dow, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    SystemTime t = Calendar(y, mo, d, h, mi, s, ms);
    t.dayOfWeek = dow;
    return t;
}

// Uses EXPECT because GoogleTest's ASSERT macros return without a value and so can't be used here.
// After a refusal the caller still gets a SystemTime to compare.
SystemTime Decode(double value)
{
    SystemTime t;
    EXPECT_TRUE(lock::DateTimeToSystemTime(value, t)) << value;
    return t;
}

TEST(DateTimeToSystemTime, BreaksDownDatesAndTimes)
{
    // The negative rows tell truncation from flooring: -1.25 has whole part -1, hence 29 December
    // at 06:00, where flooring to -2 would give the 28th. On day 0 both signs mean the same
    // moment, so -0.25 is also 06:00 on the 30th.
    const struct {
        double value;
        SystemTime expected;
    } cases[] = {
        {0.0, Time(1899, 12, 30, Sat)},
        {1.0, Time(1899, 12, 31, Sun)},
        {2.0, Time(1900, 1, 1, Mon)},
        {60.0, Time(1900, 2, 28, Wed)},  // 1900 has no 29 February
        {61.0, Time(1900, 3, 1, Thu)},
        {36526.0, Time(2000, 1, 1, Sat)},
        {36585.0, Time(2000, 2, 29, Tue)},  // but 2000 has
        {45291.5, Time(2023, 12, 31, Sun, 12)},
        {Encode(2026, 7, 15, 13, 14, 15, 678), Time(2026, 7, 15, Wed, 13, 14, 15, 678)},
        {Encode(2024, 2, 29, 23, 59, 59, 999), Time(2024, 2, 29, Thu, 23, 59, 59, 999)},
        {-693593.0, Time(1, 1, 1, Mon)},
        {Encode(9999, 12, 31, 23, 59, 59, 999), Time(9999, 12, 31, Fri, 23, 59, 59, 999)},
        // Before 1899-12-30 the fraction's absolute value is the time of day.
        {-1.25, Time(1899, 12, 29, Fri, 6)},
        {-0.25, Time(1899, 12, 30, Sat, 6)},
        {-1.75, Time(1899, 12, 29, Fri, 18)},
        {Encode(1850, 6, 1, 8, 30, 0, 500), Time(1850, 6, 1, Sat, 8, 30, 0, 500)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Decode(c.value), c.expected) << "value " << c.value;
}

TEST(DateTimeToSystemTime, RoundsToTheNearestMillisecondAndCarriesIntoTheDate)
{
    const double ms = 1.0 / 86400000;
    // Around a negative whole number the two sides lie far apart: -1.0 + 0.3 ms is the last
    // instant of day 0 and carries to 31 December, while -1.0 - 0.3 ms is just after midnight on
    // the 29th.
    const struct {
        double value;
        SystemTime expected;
    } cases[] = {
        {45000.0 + 0.4 * ms, Time(2023, 3, 15, Wed)},
        {45000.0 + 0.6 * ms, Time(2023, 3, 15, Wed, 0, 0, 0, 1)},
        {45000.0 - 0.4 * ms, Time(2023, 3, 15, Wed)},  // up into the next day
        {45000.0 - 0.6 * ms, Time(2023, 3, 14, Tue, 23, 59, 59, 999)},
        {Encode(2023, 12, 31, 23, 59, 59, 999) + 0.7 * ms, Time(2024, 1, 1, Mon)},  // and the next year
        // Before 1899-12-30 a time just short of midnight rounds forward in time to the next
        // date: -1.99999… is 1899-12-29 23:59:59.9997, so 1899-12-30, not 1899-12-28.
        {-2.0 + 0.3 * ms, Time(1899, 12, 30, Sat)},
        {-1.0 + 0.3 * ms, Time(1899, 12, 31, Sun)},
        {-2.0 - 0.3 * ms, Time(1899, 12, 28, Thu)},
        {-1.0 - 0.3 * ms, Time(1899, 12, 29, Fri)},
        {-1.0 - 0.7 * ms, Time(1899, 12, 29, Fri, 0, 0, 0, 1)},
        {-0.3 * ms, Time(1899, 12, 30, Sat)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Decode(c.value), c.expected) << "value " << c.value;
}

TEST(DateTimeToSystemTime, HalfMillisecondsGoToTheEvenOne)
{
    // Rounding halves up would turn 0.5 into 1 and 2.5 into 3; the even rule gives 0 and 2.
    const struct {
        double day;
        double halves;  // milliseconds into the day
        int expected;
    } cases[] = {{0, 0.5, 0}, {0, 1.5, 2}, {0, 2.5, 2}, {0, 3.5, 4}, {45000, 4.5, 4}, {45000, 5.5, 6}};
    for (const auto& c : cases) {
        const double value = c.day + c.halves / 86400000;
        // The value must scale back to an exact half. Otherwise it would simply round to its
        // nearer neighbour and the row would prove nothing about ties.
        ASSERT_EQ(value * 86400000, c.day * 86400000 + c.halves) << "not an exact tie in double arithmetic";
        EXPECT_EQ(Decode(value).milliseconds, c.expected) << c.day << " + " << c.halves << " ms";
    }
}

TEST(DateTimeToSystemTime, RefusesWhatNoSystemTimeHolds)
{
    const double ms = 1.0 / 86400000;
    // The third value lies inside 9999-12-31 but rounds up into year 10000, so the limit has to
    // hold after rounding as well. NaN compares false with everything, so a plain "below or above
    // the range" check would let it through.
    const double refused[] = {
        Encode(1, 1, 1) - 1,  // 0000-12-31
        2958466.0,            // 10000-01-01
        Encode(9999, 12, 31, 23, 59, 59, 999) + 0.6 * ms,
        1e300,
        -1e300,
        std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
    };
    for (const double value : refused) {
        SystemTime t;
        EXPECT_FALSE(lock::DateTimeToSystemTime(value, t)) << value;
    }
}

// Every day of the valid range against a calendar walked one day at a time.
TEST(DateTimeToSystemTime, AgreesWithADayByDayCalendarOverTheWholeRange)
{
    // Six o'clock is exactly a quarter of a day, so rounding plays no part in this comparison.
    SystemTime walk = Time(1, 1, 1, Mon, 6);
    int mismatches = 0;
    // Covers 3652059 days; stopping at five mismatches keeps one systematic error from flooding
    // the output.
    for (long day = -693593; day <= 2958465 && mismatches < 5; ++day) {
        // The quarter is subtracted on negative days, as in Encode, so that it still means 06:00.
        const double value = day >= 0 ? day + 0.25 : day - 0.25;
        SystemTime got;
        if (!lock::DateTimeToSystemTime(value, got) || !(got == walk)) {
            ADD_FAILURE() << "day " << day << ": " << ::testing::PrintToString(got) << ", expected "
                          << ::testing::PrintToString(walk);
            ++mismatches;
        }
        walk.dayOfWeek = static_cast<std::uint16_t>((walk.dayOfWeek + 1) % 7);
        // The month's length is looked up before the month moves on. From 31 December the day
        // becomes 32, the month 13, and both return to 1 as the year goes up.
        if (++walk.day > DaysInMonth(walk.year, walk.month)) {
            walk.day = 1;
            if (++walk.month > 12) {
                walk.month = 1;
                ++walk.year;
            }
        }
    }
}

TEST(EffectiveBias, AddsTheBiasOfTheStateInForce)
{
    // Biases are minutes to add to local time, in the order general, standard, daylight. Berlin in
    // summer is -60 + -60 = -120; with an unknown state neither extra applies, so the UTC row
    // ignores its -60 and stays 0.
    const struct {
        const char* zone;
        TimeZoneBiases biases;
        int expected;
    } cases[] = {
        {"two hours east, no daylight saving", {TimeZoneState::Unknown, -120, 0, 0}, -120},
        {"UTC as Wine reports it", {TimeZoneState::Unknown, 0, 0, -60}, 0},
        {"Berlin in winter", {TimeZoneState::Standard, -60, 0, -60}, -60},
        {"Berlin in summer", {TimeZoneState::Daylight, -60, 0, -60}, -120},
        {"New York in summer", {TimeZoneState::Daylight, 300, 0, -60}, 240},
        {"Adelaide in summer", {TimeZoneState::Daylight, -570, 0, -60}, -630},
        {"a standard bias of its own", {TimeZoneState::Standard, 60, 30, -60}, 90},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lock::EffectiveBias(c.biases), c.expected) << c.zone;
}

TEST(LocalToUniversal, AddsTheBiasAcrossDayMonthAndYearBoundaries)
{
    // The rows before 1899-12-30 fail if the bias is added to the raw number: -1.25 + 60/1440 is
    // about -1.208, which reads as 05:00, an hour back instead of on to 07:00.
    const struct {
        const char* what;
        double local;
        int bias;
        SystemTime expected;
    } cases[] = {
        {"two hours east", Encode(2026, 1, 15, 12), -120, Time(2026, 1, 15, Thu, 10)},
        {"Berlin in summer", Encode(2026, 7, 15, 12, 0, 30, 250),
         lock::EffectiveBias({TimeZoneState::Daylight, -60, 0, -60}), Time(2026, 7, 15, Wed, 10, 0, 30, 250)},
        {"back over midnight", Encode(2026, 6, 10, 0, 30), -120, Time(2026, 6, 9, Tue, 22, 30)},
        {"back into February", Encode(2026, 3, 1, 0, 30), -120, Time(2026, 2, 28, Sat, 22, 30)},
        {"back into a leap day", Encode(2024, 3, 1, 1, 0), -120, Time(2024, 2, 29, Thu, 23)},
        {"back into the old year", Encode(2026, 1, 1, 0, 30), -120, Time(2025, 12, 31, Wed, 22, 30)},
        {"west, on into the new year", Encode(2025, 12, 31, 23, 30), 300, Time(2026, 1, 1, Thu, 4, 30)},
        {"half-hour zone", Encode(2026, 6, 1, 3, 0), -330, Time(2026, 5, 31, Sun, 21, 30)},
        {"no bias", Encode(2026, 6, 1, 3, 0, 0, 1), 0, Time(2026, 6, 1, Mon, 3, 0, 0, 1)},
        {"back over 1899-12-30", Encode(1899, 12, 30, 1, 0), -120, Time(1899, 12, 29, Fri, 23)},
        {"forward before 1899-12-30", -1.25, 60, Time(1899, 12, 29, Fri, 7)},
        {"forward over 1899-12-30", Encode(1899, 12, 29, 23, 0), 120, Time(1899, 12, 30, Sat, 1)},
    };
    // Decoding rounds to the millisecond, so tiny errors from fractions such as 330/1440 do not
    // matter here.
    for (const auto& c : cases)
        EXPECT_EQ(Decode(lock::LocalToUniversal(c.local, c.bias)), c.expected) << c.what;
}

TEST(LocalToUniversal, IsPlainAdditionFrom1899On)
{
    const double local = Encode(2026, 12, 16, 16, 9);
    // Compared for exact equality, so even a change in the last bit of the result fails. The
    // divisor has to be 1440.0, since integer division would make the bias 0.
    EXPECT_EQ(lock::LocalToUniversal(local, -120), local + -120 / 1440.0);
    EXPECT_EQ(lock::LocalToUniversal(local, 330), local + 330 / 1440.0);
}

TEST(SharedLockState, StartsEmpty)
{
    // A local object with no arguments: the number and the flag would hold indeterminate values if
    // LockState did not initialise them itself.
    const lock::LockState state;
    EXPECT_EQ(state.lastTickTime, 0.0);
    EXPECT_FALSE(state.timeExpired);
    EXPECT_EQ(state.adminPassword, "");
    EXPECT_EQ(state.programDir, "");
}

}  // namespace
