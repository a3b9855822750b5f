// The time of day of a date-time (days since 1899-12-30): the one conversion the settings
// and the working-hours monitor share.
#pragma once

namespace config {

// The absolute value of the fraction, to the nearest millisecond, as a fraction of a day in
// [0, 1): the date part counts back from 1899-12-30 for negative values, so -1.25 is 06:00.
// A time that rounds to the next midnight gives 0 (23:59:59.9995 is midnight); so do NaN
// and the infinities.
double TimeOfDay(double dateTime);

}  // namespace config
