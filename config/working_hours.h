// One account's working hours as the settings file keeps them, and whether a moment lies outside
// them. vardex.exe and the service both judge the hours here, so they agree on every tick.
#pragma once

#include <string>

namespace store {
class SettingsFile;
}

namespace config {

// Beside the hours: the zone's bias, in minutes, when they were saved (universal time = local
// time + bias), so that a user who moves the zone moves nothing.
extern const char kHoursZoneKey[];

struct WorkingHours {
    bool limited = false;
    double start = 0;  // fractions of a day
    double stop = 0;
    bool zoneKept = false;
    int zoneBias = 0;
};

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

// Outside the hours at that moment; never for hours without a limit.
bool OutsideHours(const WorkingHours& hours, double localNow, double universalNow);

}  // namespace config
