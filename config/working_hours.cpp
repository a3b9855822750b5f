#include "config/working_hours.h"

#include "config/time_of_day.h"
#include "config/time_restriction.h"
#include "store/convert.h"
#include "store/identity.h"
#include "store/settings_file.h"

namespace config {

const char kHoursZoneKey[] = "HoursZoneBias";

namespace {

const char kTimeLimitKey[] = "TimeLimit";

}  // namespace

double TimeBoundFromText(const std::string& text, char separator)
{
    try {
        return store::ParseDouble(text, separator);
    } catch (const store::ConversionError&) {
        for (const char other : {'.', ','}) {
            if (other == separator)
                continue;
            try {
                return store::ParseDouble(text, other);
            } catch (const store::ConversionError&) {
            }
        }
        throw;
    }
}

WorkingHours ReadWorkingHours(store::SettingsFile& file, const std::string& section, char separator)
{
    std::string value;
    const std::string from =
        store::SectionFor(section, store::KeyGroup::Hours, [&file](const std::string& name, const std::string& key) {
            std::string ignored;
            return file.ReadString(name, key, ignored);
        });
    file.ReadString(from, kTimeLimitKey, value);
    WorkingHours hours;
    hours.limited = value == "1";
    auto bound = [&](const char* key) {
        std::string text;
        file.ReadString(from, key, text);
        return TimeBoundFromText("0" + text, separator);
    };
    hours.start = bound("LeftTimeBound");
    hours.stop = bound("RightTimeBound");
    std::string zone;
    if (file.ReadString(from, kHoursZoneKey, zone) && !zone.empty()) {
        try {
            hours.zoneBias = store::ParseInt(zone);
            hours.zoneKept = true;
        } catch (const store::ConversionError&) {
            // Unreadable: judged in the current zone, as a file from before the key.
        }
    }
    return hours;
}

double JudgedDateTime(const WorkingHours& hours, double localNow, double universalNow)
{
    if (!hours.zoneKept)
        return localNow;
    return universalNow - hours.zoneBias / 1440.0;
}

bool OutsideHours(const WorkingHours& hours, double localNow, double universalNow)
{
    return hours.limited &&
           !InTimeWindow(TimeOfDay(JudgedDateTime(hours, localNow, universalNow)), hours.start, hours.stop);
}

}  // namespace config
