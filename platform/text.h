// Text comparison and number form by the user's locale; text is UTF-8.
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

// Text in the ANSI code page (what the program wrote before it wrote UTF-8), as UTF-8. The
// host build, which has no code page, reads Windows-1252.
std::string AnsiToUtf8(const std::string& text);

// UTF-8 text in the ANSI code page, for what older versions made of typed text (a password's
// hash); characters the code page lacks become '?', never a look-alike.
std::string Utf8ToAnsi(const std::string& text);

}  // namespace platform
