#include "platform/text.h"

#include <windows.h>

#include <climits>

namespace platform {

bool SameTextLocale(const std::string& a, const std::string& b)
{
    if (a.size() > INT_MAX || b.size() > INT_MAX)
        return false;
    return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()), b.data(),
                          static_cast<int>(b.size())) == CSTR_EQUAL;
}

namespace {

char FirstCharOf(LCTYPE item, char fallback)
{
    char text[8] = {};
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, item, text, sizeof text) == 0 || text[0] == '\0')
        return fallback;
    return text[0];
}

}  // namespace

char LocaleDecimalSeparator() { return FirstCharOf(LOCALE_SDECIMAL, '.'); }

char LocaleDateSeparator() { return FirstCharOf(LOCALE_SDATE, '/'); }

char LocaleTimeSeparator() { return FirstCharOf(LOCALE_STIME, ':'); }

}  // namespace platform
