/*
 * Two millisecond clocks: one includes time asleep, the other leaves it out unless its query
 * fails.
 */
#include <windows.h>

#include "platform/local_time.h"

namespace platform {

std::uint64_t MillisecondsSinceStart() { return GetTickCount64(); }

std::uint64_t MillisecondsAwake()
{
    ULONGLONG units = 0;  // of 100 ns
    if (!QueryUnbiasedInterruptTime(&units))
        return GetTickCount64();
    // Rounds down: 25,000 units give 2 ms.
    return units / 10000;
}

}  // namespace platform
