/*
 * Reads an account's working hours from the settings file and answers, for a given moment, whether
 * it lies inside them and how long they still run. ReadWorkingHours fills a WorkingHours,
 * JudgedDateTime moves a clock reading into the zone those hours were saved in, and the window and
 * allowance functions work on that result. Moments are rounded to whole milliseconds and split
 * into a day and a time within it, so bounds are compared as integers. The Format functions write
 * the week and allowance texts that the Parse functions read back. Nothing is remembered between
 * calls.
 */
#include "config/working_hours.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "store/convert.h"
#include "store/identity.h"
#include "store/settings_file.h"

namespace config {

const char kHoursZoneKey[] = "HoursZoneBias";
const char kWeekHoursKey[] = "WeekHours";
const char kDailyAllowanceKey[] = "DailyAllowance";

namespace {

const char kTimeLimitKey[] = "TimeLimit";
constexpr std::int64_t kMsPerDay = 86'400'000;
constexpr int kMinutesPerDay = 1440;

// Rounds instead of truncating: 17:00 is 1020/1440 of a day, which a double cannot hold exactly,
// yet it comes out as exactly 61,200,000 ms.
std::int64_t MsOf(double dateTime) { return std::llround(dateTime * static_cast<double>(kMsPerDay)); }

// Rounds down where plain division rounds toward zero, so that -1 ms falls on day -1 and not on
// day 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0); }

// Day 0 is a Saturday, which is 5 counted from Monday: day 45000 gives 45005 % 7 = 2, a Wednesday.
// The second remainder keeps negative days within 0 to 6.
int WeekdayOfDay(std::int64_t day) { return static_cast<int>(((day + 5) % kDaysInWeek + kDaysInWeek) % kDaysInWeek); }

std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Keeps empty fields, because a field's position names its weekday. Empty text gives one empty
// field, not an empty list.
std::vector<std::string> Fields(const std::string& text)
{
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (;;) {
        const std::size_t end = text.find(';', from);
        fields.push_back(Trimmed(text.substr(from, end == std::string::npos ? std::string::npos : end - from)));
        if (end == std::string::npos)
            return fields;
        from = end + 1;
    }
}

std::string TwoDigits(int n) { return {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)}; }

std::string ClockText(double fraction)
{
    // The remainder wraps a fraction that rounds up to a full day: 1440 minutes become "00:00",
    // not "24:00".
    const auto minutes = static_cast<int>(std::llround(fraction * kMinutesPerDay) % kMinutesPerDay);
    return TwoDigits(minutes / 60) + ":" + TwoDigits(minutes % 60);
}

// "H:MM" or "HH:MM", 00:00 to 23:59.
bool ParseClock(const std::string& text, double& fraction)
{
    // The size test demands exactly two characters after the colon, so "8:05" passes and "8:5"
    // does not. The fraction is written only once the whole text has proved valid.
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || colon > 2 || text.size() != colon + 3)
        return false;
    int parts[2] = {0, 0};
    const std::string pieces[2] = {text.substr(0, colon), text.substr(colon + 1)};
    for (int i = 0; i < 2; ++i) {
        for (const char c : pieces[i]) {
            if (c < '0' || c > '9')
                return false;
            parts[i] = parts[i] * 10 + (c - '0');
        }
    }
    if (parts[0] > 23 || parts[1] > 59)
        return false;
    fraction = (parts[0] * 60 + parts[1]) / static_cast<double>(kMinutesPerDay);
    return true;
}

DayHours ParseDay(const std::string& field)
{
    DayHours day;
    // Tested before the split at the dash, which would find two empty clock times here and drop
    // the day's own setting.
    if (field == "-") {
        day.own = true;
        day.noUse = true;
        return day;
    }
    const std::size_t dash = field.find('-');
    // One bad half discards both: a fresh DayHours is returned, without the start that may already
    // have been parsed.
    if (dash == std::string::npos || !ParseClock(Trimmed(field.substr(0, dash)), day.start) ||
        !ParseClock(Trimmed(field.substr(dash + 1)), day.stop))
        return {};
    day.own = true;
    return day;
}

int ParseMinutes(const std::string& field)
{
    // At most four digits reach stoi, so it cannot overflow; "9999" is then cut to the 1440
    // minutes of a day.
    if (field.empty() || field.size() > 4 || field.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return std::min(std::stoi(field), kMinutesPerDay);
}

struct Span {
    bool any = false;
    std::int64_t start = 0;  // ms into the day
    std::int64_t stop = 0;
};

Span SpanOf(const WorkingHours& hours, int weekday)
{
    const DayHours& day = hours.week[static_cast<std::size_t>(weekday)];
    if (day.own && day.noUse)
        return {};
    return {true, MsOf(day.own ? day.start : hours.start), MsOf(day.own ? day.stop : hours.stop)};
}

// The start belongs to the window, the stop does not; equal bounds are the whole day, and a
// window whose stop comes before its start runs on into the next day.
bool InsideAt(const WorkingHours& hours, std::int64_t ms)
{
    const std::int64_t day = FloorDiv(ms, kMsPerDay);
    const std::int64_t t = ms - day * kMsPerDay;
    const int weekday = WeekdayOfDay(day);
    const Span today = SpanOf(hours, weekday);
    // Last night's window can still be running, even on a day of no use: with Monday 22:00-06:00
    // and Tuesday "-", Tuesday 05:00 is inside.
    const Span yesterday = SpanOf(hours, (weekday + kDaysInWeek - 1) % kDaysInWeek);
    if (today.any) {
        if (today.start == today.stop)
            return true;
        if (today.start < today.stop ? today.start <= t && t < today.stop : t >= today.start)
            return true;
    }
    return yesterday.any && yesterday.start > yesterday.stop && t < yesterday.stop;
}

}  // namespace

int WeekdayOf(double dateTime) { return WeekdayOfDay(DayNumberOf(dateTime)); }

// Rounds to the millisecond first, as InsideAt does, so that a reading just short of midnight gets
// the same day in both.
long DayNumberOf(double judgedDateTime) { return static_cast<long>(FloorDiv(MsOf(judgedDateTime), kMsPerDay)); }

std::string FormatWeek(const Week& week)
{
    // A week without a day of its own is written as empty text, which ParseWeek reads back as the
    // same week.
    if (std::none_of(week.begin(), week.end(), [](const DayHours& day) { return day.own; }))
        return {};
    std::string text;
    for (std::size_t i = 0; i < week.size(); ++i) {
        if (i != 0)
            text += ';';
        const DayHours& day = week[i];
        if (day.own)
            text += day.noUse ? "-" : ClockText(day.start) + "-" + ClockText(day.stop);
    }
    return text;
}

Week ParseWeek(const std::string& text)
{
    Week week{};
    if (Trimmed(text).empty())
        return week;
    const std::vector<std::string> fields = Fields(text);
    for (std::size_t i = 0; i < week.size() && i < fields.size(); ++i)
        week[i] = ParseDay(fields[i]);
    return week;
}

std::string FormatAllowance(const Allowance& allowance)
{
    // Seven equal numbers shrink to one, and all zeros to empty text; ParseAllowance spreads a
    // single field over the week again.
    if (std::all_of(allowance.begin(), allowance.end(), [&](int m) { return m == allowance[0]; }))
        return allowance[0] > 0 ? std::to_string(allowance[0]) : std::string();
    std::string text;
    for (std::size_t i = 0; i < allowance.size(); ++i)
        text += (i != 0 ? ";" : "") + std::to_string(std::max(0, allowance[i]));
    return text;
}

Allowance ParseAllowance(const std::string& text)
{
    Allowance allowance{};
    const std::vector<std::string> fields = Fields(text);
    if (fields.size() == 1) {
        allowance.fill(ParseMinutes(fields[0]));
        return allowance;
    }
    for (std::size_t i = 0; i < allowance.size() && i < fields.size(); ++i)
        allowance[i] = ParseMinutes(fields[i]);
    return allowance;
}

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
        // Both inner attempts are over by now, so this rethrows the first error, the one for the
        // separator asked for.
        throw;
    }
}

WorkingHours ReadWorkingHours(store::SettingsFile& file, const std::string& section, char separator)
{
    std::string value;
    // The section is chosen once and all keys are read from it, so an account's own values never
    // mix with the default's.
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
        // The leading zero turns an empty bound into "0", midnight, and leaves the value of a
        // number as it was.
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
    std::string text;
    file.ReadString(from, kWeekHoursKey, text);
    hours.week = ParseWeek(text);
    // Emptied first, so that the week's text cannot be taken for an allowance if the read leaves
    // the string alone.
    text.clear();
    file.ReadString(from, kDailyAllowanceKey, text);
    hours.allowance = ParseAllowance(text);
    return hours;
}

double JudgedDateTime(const WorkingHours& hours, double localNow, double universalNow)
{
    if (!hours.zoneKept)
        return localNow;
    // The bias is universal minus local time, hence the subtraction: with -60, 12:00 UTC is judged
    // as 13:00. Dividing by 1440.0 keeps the fraction that integer division would lose.
    return universalNow - hours.zoneBias / 1440.0;
}

bool OutsideHours(const WorkingHours& hours, double localNow, double universalNow)
{
    return OutsideWindow(hours, JudgedDateTime(hours, localNow, universalNow));
}

bool OutsideWindow(const WorkingHours& hours, double judgedDateTime)
{
    return hours.limited && !InsideAt(hours, MsOf(judgedDateTime));
}

std::int64_t WindowLeftMs(const WorkingHours& hours, double judgedDateTime)
{
    if (!hours.limited)
        return kNoEnd;
    const std::int64_t now = MsOf(judgedDateTime);
    if (!InsideAt(hours, now))
        return 0;
    // The window can only end at a bound or a midnight: the first of those, within the week
    // and a day, at which the moment lies outside.
    const std::int64_t today = FloorDiv(now, kMsPerDay);
    std::vector<std::int64_t> bounds;
    for (std::int64_t day = today - 1; day <= today + kDaysInWeek + 1; ++day) {
        const Span span = SpanOf(hours, WeekdayOfDay(day));
        const std::int64_t base = day * kMsPerDay;
        // The last entry is the end of a window that runs on into the next day, which is why the
        // loop starts at yesterday. A day of no use adds only midnights.
        bounds.insert(bounds.end(), {base, base + span.start, base + span.stop, base + kMsPerDay + span.stop});
    }
    std::sort(bounds.begin(), bounds.end());
    for (const std::int64_t bound : bounds) {
        // A bound that is still inside is passed over, so adjoining windows count as one: with
        // Monday 22:00-06:00 and Tuesday 06:00-14:00, Monday 23:00 has 15 hours left, not 7.
        if (bound > now && !InsideAt(hours, bound))
            return bound - now;
    }
    return kNoEnd;
}

std::int64_t AllowanceMs(const WorkingHours& hours, double judgedDateTime)
{
    // The weekday comes from the judged date, so the allowance changes at midnight in the hours'
    // zone, even within a window that runs over it.
    const int minutes = hours.allowance[static_cast<std::size_t>(WeekdayOf(judgedDateTime))];
    if (!hours.limited || minutes <= 0)
        return kNoEnd;
    return static_cast<std::int64_t>(minutes) * 60'000;
}

}  // namespace config
