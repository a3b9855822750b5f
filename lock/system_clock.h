// Date-time arithmetic for setting the system clock. A date-time is a double counting days
// since 1899-12-30; its integral part is the date and the absolute value of its fraction the
// time of day, so -1.25 is 1899-12-29 06:00.
#pragma once

#include "platform/system_time.h"

namespace lock {

// The bias to add to local time while the zone is in the given state.
int EffectiveBias(const platform::TimeZoneBiases& zone);

// The universal date-time for a local one, given the bias in minutes.
double LocalToUniversal(double localDateTime, int biasMinutes);

// Breaks a date-time down to the millisecond, rounding to the nearest (ties to even).
// False for values outside 0001-01-01 to 9999-12-31 23:59:59.999, NaN and infinities.
bool DateTimeToSystemTime(double dateTime, platform::SystemTime& out);

}  // namespace lock
