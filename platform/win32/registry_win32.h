// The real registry (advapi32), keys opened with full access.
#pragma once

#include "platform/registry.h"

namespace platform {

std::unique_ptr<Registry> NewSystemRegistry();

}  // namespace platform
