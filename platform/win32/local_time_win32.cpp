#include <windows.h>

#include "platform/local_time.h"

namespace platform {

SystemTime LocalTimeNow()
{
    SYSTEMTIME local{};
    GetLocalTime(&local);
    SystemTime out;
    out.year = local.wYear;
    out.month = local.wMonth;
    out.dayOfWeek = local.wDayOfWeek;
    out.day = local.wDay;
    out.hour = local.wHour;
    out.minute = local.wMinute;
    out.second = local.wSecond;
    out.milliseconds = local.wMilliseconds;
    return out;
}

}  // namespace platform
