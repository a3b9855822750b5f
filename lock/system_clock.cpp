#include "lock/system_clock.h"

#include <cmath>
#include <cstdint>

namespace lock {
namespace {

constexpr std::int64_t kMsPerDay = 86400000;
constexpr std::int64_t kFirstDay = -693593;  // 0001-01-01
constexpr std::int64_t kEndDay = 2958466;    // 10000-01-01

// Before 1899-12-30 the encoding is not monotonic (-1.25 is later than -1.5 but earlier
// than -1.0), so arithmetic and rounding work on a straight count of days instead.
double ToLinear(double dateTime)
{
    const double date = std::trunc(dateTime);
    return date + std::fabs(dateTime - date);
}

double FromLinear(double linear)
{
    const double date = std::floor(linear);
    const double time = linear - date;
    return date < 0 ? date - time : date + time;
}

// Ties to even, as the FPU rounds by default; x - floor(x) is exact in this range.
double RoundHalfEven(double x)
{
    const double below = std::floor(x);
    const double rest = x - below;
    if (rest > 0.5)
        return below + 1;
    if (rest < 0.5)
        return below;
    return std::fmod(below, 2.0) == 0 ? below : below + 1;
}

}  // namespace

int EffectiveBias(const platform::TimeZoneBiases& zone)
{
    // The caller wants the clock to read the given local time afterwards, so the offset of
    // the state the zone is in now counts: the bias alone is an hour off in summer.
    switch (zone.state) {
    case platform::TimeZoneState::Daylight: return zone.bias + zone.daylightBias;
    case platform::TimeZoneState::Standard: return zone.bias + zone.standardBias;
    case platform::TimeZoneState::Unknown: break;
    }
    // No daylight saving time in this zone: its other biases mean nothing (Wine fills them).
    return zone.bias;
}

double LocalToUniversal(double localDateTime, int biasMinutes)
{
    return FromLinear(ToLinear(localDateTime) + biasMinutes / 1440.0);
}

bool DateTimeToSystemTime(double dateTime, platform::SystemTime& out)
{
    if (!std::isfinite(dateTime))
        return false;
    const double linear = ToLinear(dateTime);
    // Checked before converting, so that the integer conversion below stays defined.
    if (!(linear >= kFirstDay - 1 && linear <= kEndDay + 1))
        return false;

    const auto ms = static_cast<std::int64_t>(RoundHalfEven(linear * kMsPerDay));
    std::int64_t days = ms / kMsPerDay;
    std::int64_t timeMs = ms % kMsPerDay;
    if (timeMs < 0) {
        timeMs += kMsPerDay;
        --days;
    }
    if (days < kFirstDay || days >= kEndDay)
        return false;

    // Civil date from a day count in 400-year eras of 146097 days, years starting in March
    // so that the leap day falls last; the shift makes day 0 1 March of year 0.
    const std::int64_t z = days + 693899;
    const std::int64_t era = z / 146097;  // z > 0 in the valid range
    const std::int64_t dayOfEra = z - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    const std::int64_t day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
    const std::int64_t month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);

    out.year = static_cast<std::uint16_t>(year);
    out.month = static_cast<std::uint16_t>(month);
    out.day = static_cast<std::uint16_t>(day);
    out.dayOfWeek = static_cast<std::uint16_t>(((days % 7) + 7 + 6) % 7);  // 1899-12-30 was a Saturday
    out.hour = static_cast<std::uint16_t>(timeMs / 3600000);
    out.minute = static_cast<std::uint16_t>(timeMs / 60000 % 60);
    out.second = static_cast<std::uint16_t>(timeMs / 1000 % 60);
    out.milliseconds = static_cast<std::uint16_t>(timeMs % 1000);
    return true;
}

}  // namespace lock
