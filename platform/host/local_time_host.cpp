#include <chrono>
#include <ctime>

#include "platform/local_time.h"

namespace platform {

SystemTime LocalTimeNow()
{
    using namespace std::chrono;
    const system_clock::time_point now = system_clock::now();
    const auto seconds = floor<std::chrono::seconds>(now);
    const std::time_t t = system_clock::to_time_t(seconds);
    std::tm local{};
    localtime_r(&t, &local);
    SystemTime out;
    out.year = static_cast<std::uint16_t>(local.tm_year + 1900);
    out.month = static_cast<std::uint16_t>(local.tm_mon + 1);
    out.dayOfWeek = static_cast<std::uint16_t>(local.tm_wday);
    out.day = static_cast<std::uint16_t>(local.tm_mday);
    out.hour = static_cast<std::uint16_t>(local.tm_hour);
    out.minute = static_cast<std::uint16_t>(local.tm_min);
    // A leap second reads as the last second of its minute, as Windows has none.
    out.second = static_cast<std::uint16_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
    out.milliseconds = static_cast<std::uint16_t>(duration_cast<milliseconds>(now - seconds).count());
    return out;
}

}  // namespace platform
