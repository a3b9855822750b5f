// A calendar date and time of day written the way tests read them.
#pragma once

#include <cstdint>

#include "platform/system_time.h"

inline platform::SystemTime Calendar(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    platform::SystemTime t;
    t.year = static_cast<std::uint16_t>(y);
    t.month = static_cast<std::uint16_t>(mo);
    t.day = static_cast<std::uint16_t>(d);
    t.hour = static_cast<std::uint16_t>(h);
    t.minute = static_cast<std::uint16_t>(mi);
    t.second = static_cast<std::uint16_t>(s);
    t.milliseconds = static_cast<std::uint16_t>(ms);
    return t;
}
