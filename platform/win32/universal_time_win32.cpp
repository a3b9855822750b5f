// Its own file, as LocalTimeNow has: a test program may put its own reading in its place.
#include <windows.h>

#include "platform/local_time.h"
#include "platform/win32/system_time_win32.h"

namespace platform {

SystemTime UniversalTimeNow()
{
    SYSTEMTIME universal{};
    GetSystemTime(&universal);
    return FromWindowsTime(universal);
}

}  // namespace platform
