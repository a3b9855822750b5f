#include "platform/text.h"

#include <windows.h>

#include <climits>

#include "platform/win32/wide_text.h"

namespace platform {

bool SameTextLocale(const std::string& a, const std::string& b)
{
    if (a.size() > INT_MAX || b.size() > INT_MAX)
        return false;
    const std::wstring wideA = Wide(a);
    const std::wstring wideB = Wide(b);
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, wideA.data(), static_cast<int>(wideA.size()),
                          wideB.data(), static_cast<int>(wideB.size())) == CSTR_EQUAL;
}

namespace {

// Every separator the locales define is ASCII; anything else falls back.
char FirstCharOf(LCTYPE item, char fallback)
{
    wchar_t text[8] = {};
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, item, text, 8) == 0 || text[0] == L'\0' || text[0] > 0x7F)
        return fallback;
    return static_cast<char>(text[0]);
}

}  // namespace

char LocaleDecimalSeparator() { return FirstCharOf(LOCALE_SDECIMAL, '.'); }

char LocaleDateSeparator() { return FirstCharOf(LOCALE_SDATE, '/'); }

char LocaleTimeSeparator() { return FirstCharOf(LOCALE_STIME, ':'); }

std::string AnsiToUtf8(const std::string& text)
{
    if (text.empty() || text.size() > INT_MAX)
        return {};
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
    return Narrow(wide);
}

std::string Utf8ToAnsi(const std::string& text)
{
    const std::wstring wide = Wide(text);
    if (wide.empty() || wide.size() > INT_MAX)
        return {};
    const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string ansi(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), &ansi[0], length,
                        nullptr, nullptr);
    return ansi;
}

}  // namespace platform
