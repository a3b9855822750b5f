#include <windows.h>

#include "platform/local_time.h"

namespace platform {

std::uint64_t MillisecondsSinceStart() { return GetTickCount64(); }

}  // namespace platform
