#include <chrono>
#include <ctime>

#include "platform/local_time.h"

namespace platform {

namespace {

enum class Zone { Local, Universal };

SystemTime Breakdown(Zone zone)
{
    using namespace std::chrono;
    const system_clock::time_point now = system_clock::now();
    const auto seconds = floor<std::chrono::seconds>(now);
    const std::time_t t = system_clock::to_time_t(seconds);
    std::tm parts{};
    if (zone == Zone::Local)
        localtime_r(&t, &parts);
    else
        gmtime_r(&t, &parts);
    SystemTime out;
    out.year = static_cast<std::uint16_t>(parts.tm_year + 1900);
    out.month = static_cast<std::uint16_t>(parts.tm_mon + 1);
    out.dayOfWeek = static_cast<std::uint16_t>(parts.tm_wday);
    out.day = static_cast<std::uint16_t>(parts.tm_mday);
    out.hour = static_cast<std::uint16_t>(parts.tm_hour);
    out.minute = static_cast<std::uint16_t>(parts.tm_min);
    // A leap second reads as the last second of its minute, as Windows has none.
    out.second = static_cast<std::uint16_t>(parts.tm_sec > 59 ? 59 : parts.tm_sec);
    out.milliseconds = static_cast<std::uint16_t>(duration_cast<milliseconds>(now - seconds).count());
    return out;
}

}  // namespace

SystemTime LocalTimeNow() { return Breakdown(Zone::Local); }

SystemTime UniversalTimeNow() { return Breakdown(Zone::Universal); }

std::uint64_t MillisecondsSinceStart()
{
    // CLOCK_BOOTTIME, unlike CLOCK_MONOTONIC, keeps counting while the machine is suspended.
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}

std::uint64_t MillisecondsAwake()
{
    // CLOCK_MONOTONIC stands still while the machine is suspended.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}

}  // namespace platform
