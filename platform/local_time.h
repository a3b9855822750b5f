// The system's clock, as the local and the universal date and time, and a count of
// milliseconds that nobody can set.
#pragma once

#include <cstdint>

#include "platform/system_time.h"

namespace platform {

// GetLocalTime: the current local date and time to the millisecond.
SystemTime LocalTimeNow();

// GetSystemTime: the current universal date and time (UTC) to the millisecond.
SystemTime UniversalTimeNow();

// Milliseconds since the system started, sleep and hibernation included, never set by
// anyone: GetTickCount64 (QueryUnbiasedInterruptTime would leave out the time asleep).
std::uint64_t MillisecondsSinceStart();

// Milliseconds the system has been awake since it started: stands still in sleep and
// hibernation (QueryUnbiasedInterruptTime), so that a span counted on it goes on after waking
// from where it stood.
std::uint64_t MillisecondsAwake();

}  // namespace platform
