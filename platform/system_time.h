// The system-time record and time-zone biases as Windows hands them over, without <windows.h>,
// so the portable clock arithmetic and the Win32 calls can share them.
#pragma once

#include <cstdint>

namespace platform {

// Field for field the layout of SYSTEMTIME; dayOfWeek counts from Sunday = 0.
struct SystemTime {
    std::uint16_t year = 0;
    std::uint16_t month = 0;
    std::uint16_t dayOfWeek = 0;
    std::uint16_t day = 0;
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;
    std::uint16_t second = 0;
    std::uint16_t milliseconds = 0;
};

// What GetTimeZoneInformation returned: TIME_ZONE_ID_UNKNOWN (the zone has no daylight
// saving time, or the call failed), _STANDARD or _DAYLIGHT.
enum class TimeZoneState { Unknown, Standard, Daylight };

// Minutes, signed: universal time = local time + bias (+ the bias of the current state).
struct TimeZoneBiases {
    TimeZoneState state = TimeZoneState::Unknown;
    int bias = 0;
    int standardBias = 0;
    int daylightBias = 0;
};

}  // namespace platform
