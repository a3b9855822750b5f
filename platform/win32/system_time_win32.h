// Our portable SystemTime and the API's SYSTEMTIME share a layout field for field; these
// convert between the two.
#pragma once

#include <windows.h>

#include "platform/system_time.h"

namespace platform {

inline SYSTEMTIME ToWindowsTime(const SystemTime& t)
{
    SYSTEMTIME out{};
    out.wYear = t.year;
    out.wMonth = t.month;
    out.wDayOfWeek = t.dayOfWeek;
    out.wDay = t.day;
    out.wHour = t.hour;
    out.wMinute = t.minute;
    out.wSecond = t.second;
    out.wMilliseconds = t.milliseconds;
    return out;
}

inline SystemTime FromWindowsTime(const SYSTEMTIME& t)
{
    SystemTime out;
    out.year = t.wYear;
    out.month = t.wMonth;
    out.dayOfWeek = t.wDayOfWeek;
    out.day = t.wDay;
    out.hour = t.wHour;
    out.minute = t.wMinute;
    out.second = t.wSecond;
    out.milliseconds = t.wMilliseconds;
    return out;
}

}  // namespace platform
