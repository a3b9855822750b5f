#include <windows.h>

#include "platform/local_time.h"
#include "platform/win32/system_time_win32.h"

namespace platform {

SystemTime LocalTimeNow()
{
    SYSTEMTIME local{};
    GetLocalTime(&local);
    return FromWindowsTime(local);
}

SystemTime UniversalTimeNow()
{
    SYSTEMTIME universal{};
    GetSystemTime(&universal);
    return FromWindowsTime(universal);
}

std::uint64_t MillisecondsSinceStart() { return GetTickCount64(); }

}  // namespace platform
