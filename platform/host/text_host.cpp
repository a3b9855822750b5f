#include "platform/text.h"

#include <algorithm>

namespace platform {
namespace {

// The host has no user locale worth following; ASCII letters are the ones that matter here.
char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool SameTextLocale(const std::string& a, const std::string& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return FoldAscii(x) == FoldAscii(y); });
}

char LocaleDecimalSeparator() { return '.'; }

char LocaleDateSeparator() { return '/'; }

char LocaleTimeSeparator() { return ':'; }

}  // namespace platform
