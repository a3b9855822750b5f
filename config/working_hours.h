// One account's working hours as the settings file keeps them, and whether a moment lies outside
// them. vardex.exe and the service both judge the hours here, so they agree on every tick.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace store {
class SettingsFile;
}

namespace config {

// Beside the hours: the zone's bias, in minutes, when they were saved (universal time = local
// time + bias), so that a user who moves the zone moves nothing.
extern const char kHoursZoneKey[];
// A day of the week's own window, Monday first: "08:00-17:00", "-" for no use that day, empty
// for the one window. An older Vardex knows neither key and keeps the one window.
extern const char kWeekHoursKey[];
// Minutes of use a day: one number for every day, or seven, Monday first; 0 or empty for none.
extern const char kDailyAllowanceKey[];

constexpr int kDaysInWeek = 7;

struct DayHours {
    bool own = false;    // false: the day keeps the one window
    bool noUse = false;  // with own: nobody uses the PC that day
    double start = 0;    // with own: fractions of a day
    double stop = 0;
    bool operator==(const DayHours& other) const
    {
        return own == other.own && noUse == other.noUse && start == other.start && stop == other.stop;
    }
};

using Week = std::array<DayHours, kDaysInWeek>;
using Allowance = std::array<int, kDaysInWeek>;  // minutes, 0 for none

struct WorkingHours {
    bool limited = false;
    double start = 0;  // fractions of a day
    double stop = 0;
    bool zoneKept = false;
    int zoneBias = 0;
    Week week{};
    Allowance allowance{};
};

// Monday 0 to Sunday 6, of a date-time (days since 1899-12-30, a Saturday).
int WeekdayOf(double dateTime);

// The keys' texts. A field that cannot be read keeps the one window, or no allowance.
std::string FormatWeek(const Week& week);
Week ParseWeek(const std::string& text);
std::string FormatAllowance(const Allowance& allowance);
Allowance ParseAllowance(const std::string& text);

// A time bound's text in the separator the regional settings have now, or in the other one
// (the file keeps the separator of its last save).
double TimeBoundFromText(const std::string& text, char separator);

// The hours of the section: an account's own, or ".Default"'s for an account (a SID section)
// that has none of its own yet; a user-named section missing reads as no limit. The one place
// that rule lives, for vardex.exe and the service alike.
// Throws platform::FileError when the file cannot be read, store::ConversionError for a bound
// that is no number.
WorkingHours ReadWorkingHours(store::SettingsFile& file, const std::string& section, char separator);

// The date-time the hours are judged at: local time in the zone they were saved in, or the
// local time of now for hours saved without their zone.
double JudgedDateTime(const WorkingHours& hours, double localNow, double universalNow);

// Outside the hours at that moment; never for hours without a limit. A window that runs over
// midnight belongs to the day it starts on.
bool OutsideHours(const WorkingHours& hours, double localNow, double universalNow);
// The same for a date-time already in the hours' zone.
bool OutsideWindow(const WorkingHours& hours, double judgedDateTime);

constexpr std::int64_t kNoEnd = -1;
// Milliseconds from a judged date-time to the end of the window it lies in; 0 outside,
// kNoEnd without a limit or an end within a week.
std::int64_t WindowLeftMs(const WorkingHours& hours, double judgedDateTime);
// The day's allowance in milliseconds, kNoEnd for none or without a limit.
std::int64_t AllowanceMs(const WorkingHours& hours, double judgedDateTime);
// The day a judged date-time falls on, which a used allowance belongs to.
long DayNumberOf(double judgedDateTime);

}  // namespace config
