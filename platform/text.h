// Text comparison by the user's locale, the one the identity functions need.
#pragma once

#include <string>

namespace platform {

// Equal apart from letter case, as the user's locale folds it.
bool SameTextLocale(const std::string& a, const std::string& b);

}  // namespace platform
