// The local date and time as the system's clock and time zone give it.
#pragma once

#include "platform/system_time.h"

namespace platform {

// GetLocalTime: the current local date and time to the millisecond.
SystemTime LocalTimeNow();

}  // namespace platform
