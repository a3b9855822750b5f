// Text comparison and number form by the user's locale.
#pragma once

#include <string>

namespace platform {

// Equal apart from letter case, as the user's locale folds it.
bool SameTextLocale(const std::string& a, const std::string& b);

// The first character of the locale's decimal separator; '.' where there is none.
char LocaleDecimalSeparator();

// The first character of the locale's date separator ('/' where there is none) and of its
// time separator (':' where there is none).
char LocaleDateSeparator();
char LocaleTimeSeparator();

}  // namespace platform
