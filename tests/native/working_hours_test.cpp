#include "config/working_hours.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "config/time_restriction.h"

#include "service/session_hours.h"
#include "store/memory_file.h"
#include "store/settings_file.h"

namespace {

constexpr double kSecond = 1.0 / 86400;
constexpr double kDay = 46000;
double Hms(int h, int m = 0) { return (h * 3600 + m * 60) * kSecond; }

const char kFile[] = "C:\\data\\Vardex.dat";

// A settings file as the model writes it, scrambled.
std::string FileWith(const std::string& section, const std::string& key, const std::string& value,
                     std::string text = {})
{
    store::MemoryFile held(kFile, text);
    store::SettingsFile file(kFile, store::Scrambling::Scrambled, held);
    file.WriteString(section, key, value);
    return held.Content();
}

TEST(ReadWorkingHours, TheSectionsOwnHoursWithTheirZone)
{
    std::string text = FileWith(".Default", "TimeLimit", "1");
    text = FileWith(".Default", "LeftTimeBound", "0.25", text);
    text = FileWith(".Default", "RightTimeBound", "0,75", text);  // written with a comma
    text = FileWith("anna", "TimeLimit", "0", text);
    text = FileWith("bert", "TimeLimit", "1", text);
    text = FileWith("bert", "LeftTimeBound", "0.5", text);
    text = FileWith("bert", "RightTimeBound", "0.875", text);
    text = FileWith("bert", config::kHoursZoneKey, "-60", text);
    text = FileWith("carl", config::kHoursZoneKey, "x", text);
    text = FileWith("carl", "TimeLimit", "1", text);
    store::MemoryFile held(kFile, text);
    store::SettingsFile file(kFile, store::Scrambling::Scrambled, held);

    struct Case {
        const char* section;
        bool limited;
        double start, stop;
        bool zoneKept;
        int bias;
    };
    const Case cases[] = {
        {"anna", false, 0, 0, false, 0},  // off, whatever ".Default" says
        {"bert", true, 0.5, 0.875, true, -60},
        {"carl", true, 0, 0, false, 0},                       // an unreadable zone is judged in the current one
        {".Default", true, 0.25, 0.75, false, 0},             // a bound written with a comma
        {"dora", false, 0, 0, false, 0},                      // no section: no limit
        {"S-1-5-21-1-2-3-1001", true, 0.25, 0.75, false, 0},  // an account without hours of its own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        const config::WorkingHours h = config::ReadWorkingHours(file, c.section, '.');
        EXPECT_EQ(h.limited, c.limited);
        EXPECT_DOUBLE_EQ(h.start, c.start);
        EXPECT_DOUBLE_EQ(h.stop, c.stop);
        EXPECT_EQ(h.zoneKept, c.zoneKept);
        EXPECT_EQ(h.zoneBias, c.bias);
    }
}

TEST(OutsideHours, JudgedInTheZoneTheHoursWereSavedIn)
{
    config::WorkingHours h;
    h.limited = true;
    h.start = Hms(9);
    h.stop = Hms(17);
    struct Case {
        const char* name;
        bool zoneKept;
        int bias;      // saved with
        double local;  // the clock in the zone picked now
        double universal;
        bool outside;
    };
    const Case cases[] = {
        {"saved in Berlin, still there, 16:00", true, -60, kDay + Hms(16), kDay + Hms(15), false},
        {"saved in Berlin, still there, 17:00", true, -60, kDay + Hms(17), kDay + Hms(16), true},
        // The user moved to UTC-4 at 17:30 Berlin time: the local clock says 12:30.
        {"moved west after the end", true, -60, kDay + Hms(12, 30), kDay + Hms(16, 30), true},
        {"moved west, not kept", false, -60, kDay + Hms(12, 30), kDay + Hms(16, 30), false},
        // Moved east to UTC+14 at 08:00 Berlin time: locally 21:00, yet still before the start.
        {"moved east before the start", true, -60, kDay + Hms(21), kDay + Hms(7), true},
        {"moved east at 10:00", true, -60, kDay + Hms(23), kDay + Hms(9), false},
        {"moved east at 10:00, not kept", false, -60, kDay + Hms(23), kDay + Hms(9), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.zoneKept = c.zoneKept;
        h.zoneBias = c.bias;
        EXPECT_EQ(config::OutsideHours(h, c.local, c.universal), c.outside);
    }
    h.limited = false;
    EXPECT_FALSE(config::OutsideHours(h, kDay + Hms(3), kDay + Hms(3))) << "no limit, never outside";
}

// The service's reading follows the file as a save rewrites it; a file it cannot read leaves
// the last reading in force.
TEST(HoursBook, FollowsTheFileAndKeepsTheLastReadingWhenItCannotRead)
{
    std::string text = FileWith("anna", "TimeLimit", "1");
    text = FileWith("anna", "LeftTimeBound", "0.25", text);
    text = FileWith("anna", "RightTimeBound", "0.5", text);
    store::MemoryFile files("C:\\data\\other.dat", "");
    files.WriteAll(kFile, text);
    service::HoursBook book(files, kFile);
    EXPECT_FALSE(book.Of("anna").limited) << "nothing read yet";

    ASSERT_TRUE(book.Refresh());
    EXPECT_TRUE(book.Of("anna").limited);
    EXPECT_DOUBLE_EQ(book.Of("anna").stop, 0.5);

    files.WriteAll(kFile, FileWith("anna", "RightTimeBound", "0.75", text));
    EXPECT_DOUBLE_EQ(book.Of("anna").stop, 0.5) << "read again only at the refresh";
    ASSERT_TRUE(book.Refresh());
    EXPECT_DOUBLE_EQ(book.Of("anna").stop, 0.75);

    files.Delete(kFile);
    EXPECT_FALSE(book.Refresh());
    EXPECT_DOUBLE_EQ(book.Of("anna").stop, 0.75);

    files.WriteAll(kFile, FileWith("anna", "RightTimeBound", "late", text));
    ASSERT_TRUE(book.Refresh());
    EXPECT_FALSE(book.Of("anna").limited) << "a bound that is no number";
}

// ---- The week

constexpr double kMonday = 45999;  // 2025-12-08
constexpr std::int64_t kMinute = 60'000;

// Mon 08:00-17:00, Tue the one window, Wed no use, Thu 09:00-12:00, Fri 20:00-02:00 (into
// Saturday), Sat no use, Sun the whole day (equal bounds).
config::WorkingHours SchoolWeek()
{
    config::WorkingHours h;
    h.limited = true;
    h.start = Hms(10);
    h.stop = Hms(18);
    h.week = config::ParseWeek("08:00-17:00;;-;9:00-12:00;20:00-02:00;-;00:00-00:00");
    return h;
}

TEST(Week, EachDayItsOwnWindowOrNone)
{
    const config::WorkingHours h = SchoolWeek();
    struct Case {
        const char* name;
        double at;
        bool outside;
        std::int64_t left;  // ms to the window's end
    };
    const Case cases[] = {
        {"Monday before its start", kMonday + Hms(7, 59), true, 0},
        {"Monday at its start", kMonday + Hms(8), false, 9 * 60 * kMinute},
        {"Monday at its stop", kMonday + Hms(17), true, 0},
        {"Tuesday keeps the one window", kMonday + 1 + Hms(9), true, 0},
        {"Tuesday inside the one window", kMonday + 1 + Hms(17, 30), false, 30 * kMinute},
        {"Wednesday, no use", kMonday + 2 + Hms(12), true, 0},
        {"Thursday", kMonday + 3 + Hms(11, 59), false, kMinute},
        {"Friday evening", kMonday + 4 + Hms(23), false, 3 * 60 * kMinute},
        {"Saturday after midnight, Friday's window", kMonday + 5 + Hms(1, 30), false, 30 * kMinute},
        {"Saturday after Friday's window", kMonday + 5 + Hms(2), true, 0},
        {"Saturday evening, no use", kMonday + 5 + Hms(21), true, 0},
        // Sunday's whole day ends at midnight: Monday's window starts at 08:00.
        {"Sunday", kMonday + 6 + Hms(12), false, 12 * 60 * kMinute},
        {"Monday before its start again", kMonday + 7 + Hms(0, 30), true, 0},
        {"the next Monday", kMonday + 7 + Hms(16), false, 60 * kMinute},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(config::OutsideWindow(h, c.at), c.outside);
        EXPECT_EQ(config::WindowLeftMs(h, c.at), c.left);
    }
    config::WorkingHours off = h;
    off.limited = false;
    EXPECT_FALSE(config::OutsideWindow(off, kMonday + 2 + Hms(12)));
    EXPECT_EQ(config::WindowLeftMs(off, kMonday + 2 + Hms(12)), config::kNoEnd);
}

// A file without the week runs on the one window, over midnight too, as it always did.
TEST(Week, WithoutDaysOfTheirOwnTheOneWindowAsBefore)
{
    struct Case {
        double start, stop;
        std::int64_t leftAtStart;
    };
    for (const Case& c : {Case{Hms(9), Hms(17), 8 * 60 * kMinute}, Case{Hms(22), Hms(6), 8 * 60 * kMinute},
                          Case{Hms(8), Hms(8), config::kNoEnd}}) {
        const double start = c.start;
        const double stop = c.stop;
        config::WorkingHours h;
        h.limited = true;
        h.start = start;
        h.stop = stop;
        for (int minute = 0; minute < 7 * 1440; minute += 7) {
            const double at = kMonday + minute / 1440.0;
            SCOPED_TRACE(std::to_string(start) + " at minute " + std::to_string(minute));
            ASSERT_EQ(config::OutsideWindow(h, at), !config::InTimeWindow(config::TimeOfDay(at), start, stop));
        }
        EXPECT_EQ(config::WindowLeftMs(h, kMonday + 3 + start), c.leftAtStart);
    }
}

// Judged in the zone the hours were saved in: the night the clocks go back repeats an hour of
// the local clock, not of the hours, and the time left counts down without a jump.
TEST(Week, TimeLeftAcrossADaylightSavingNight)
{
    config::WorkingHours h = SchoolWeek();
    h.zoneKept = true;
    h.zoneBias = -60;  // saved in winter, UTC+1
    // Friday's window to 02:00 judged; at 00:30 UTC the local clock reads 02:30 in summer time
    // and then 01:30 again after the change.
    const double universal = kMonday + 5 + Hms(0, 30);
    for (const double local : {kMonday + 5 + Hms(2, 30), kMonday + 5 + Hms(1, 30)}) {
        const double judged = config::JudgedDateTime(h, local, universal);
        EXPECT_FALSE(config::OutsideWindow(h, judged));
        EXPECT_EQ(config::WindowLeftMs(h, judged), 30 * kMinute);
        EXPECT_EQ(config::DayNumberOf(judged), static_cast<long>(kMonday) + 5) << "the day it is in the hours' zone";
    }
}

TEST(Week, KeysTextsReadAndWritten)
{
    struct Case {
        const char* text;
        const char* written;  // as saved again
    };
    const Case cases[] = {
        {"", ""},
        {"08:00-17:00;;-;9:00-12:00;20:00-02:00;-;00:00-00:00", "08:00-17:00;;-;09:00-12:00;20:00-02:00;-;00:00-00:00"},
        {" 08:00 - 17:00 ; - ", "08:00-17:00;-;;;;;"},
        // Unreadable days keep the one window: never a day with no use by mistake.
        {"8-17;24:00-01:00;08:60-09:00;x;-1;08:00-;08:00-17:00", ";;;;;;08:00-17:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(config::FormatWeek(config::ParseWeek(c.text)), c.written);
    }
    EXPECT_EQ(config::ParseAllowance("90"), (config::Allowance{90, 90, 90, 90, 90, 90, 90}));
    EXPECT_EQ(config::ParseAllowance("60;60;0;60;120;x;9999"), (config::Allowance{60, 60, 0, 60, 120, 0, 1440}));
    EXPECT_EQ(config::FormatAllowance({60, 60, 0, 60, 120, 0, 1440}), "60;60;0;60;120;0;1440");
    EXPECT_EQ(config::FormatAllowance({45, 45, 45, 45, 45, 45, 45}), "45");
    EXPECT_EQ(config::FormatAllowance({}), "");
}

TEST(ReadWorkingHours, TheWeekAndTheAllowanceFromTheHoursSection)
{
    std::string text = FileWith(".Default", "TimeLimit", "1");
    text = FileWith(".Default", config::kWeekHoursKey, ";;-", text);
    text = FileWith(".Default", config::kDailyAllowanceKey, "120", text);
    text = FileWith("S-1-5-21-1-2-3-1002", "TimeLimit", "1", text);
    store::MemoryFile held(kFile, text);
    store::SettingsFile file(kFile, store::Scrambling::Scrambled, held);

    const config::WorkingHours fallback = config::ReadWorkingHours(file, "S-1-5-21-1-2-3-1001", '.');
    EXPECT_TRUE(fallback.week[2].noUse) << "an account without hours runs on .Default's week";
    EXPECT_EQ(config::AllowanceMs(fallback, kMonday + 6), 120 * kMinute);
    const config::WorkingHours own = config::ReadWorkingHours(file, "S-1-5-21-1-2-3-1002", '.');
    EXPECT_FALSE(own.week[2].own) << "its own hours, without a week";
    EXPECT_EQ(config::AllowanceMs(own, kMonday + 6), config::kNoEnd);
    config::WorkingHours off = fallback;
    off.limited = false;
    EXPECT_EQ(config::AllowanceMs(off, kMonday + 6), config::kNoEnd) << "no restriction, no allowance";
}

}  // namespace
