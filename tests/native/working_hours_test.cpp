#include "config/working_hours.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
