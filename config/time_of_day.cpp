#include "config/time_of_day.h"

#include <cmath>

namespace config {

double TimeOfDay(double dateTime)
{
    constexpr double kMillisecondsPerDay = 86400000.0;
    if (!std::isfinite(dateTime))
        return 0;  // a damaged picker value is never written out
    // To the millisecond: a date added to a time leaves noise in the last digits of the
    // fraction, which would otherwise be written out (17:30 on a date as 0.729166666664241).
    const double ms = std::round(std::fabs(dateTime - std::trunc(dateTime)) * kMillisecondsPerDay);
    return ms >= kMillisecondsPerDay ? 0 : ms / kMillisecondsPerDay;
}

}  // namespace config
