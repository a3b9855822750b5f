#include "platform/text.h"

#include <windows.h>

#include <climits>

namespace platform {

bool SameTextLocale(const std::string& a, const std::string& b)
{
    if (a.size() > INT_MAX || b.size() > INT_MAX) return false;
    return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()), b.data(),
                          static_cast<int>(b.size())) == CSTR_EQUAL;
}

char LocaleDecimalSeparator()
{
    char text[8] = {};
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, text, sizeof text) == 0 || text[0] == '\0') return '.';
    return text[0];
}

}  // namespace platform
