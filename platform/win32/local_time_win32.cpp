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

}  // namespace platform
