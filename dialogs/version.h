// The version text the About box and the lock screen both show.
#pragma once

namespace dialogs {

inline constexpr char kVersionText[] = "Version 1.0.0";

}  // namespace dialogs
