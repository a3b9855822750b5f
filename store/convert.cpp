/*
 * Turns text into numbers and back without letting the C locale choose the decimal separator. Both
 * parsers walk the text themselves first, so that the library call after them sees a form already
 * accepted, and they throw ConversionError quoting the whole text. FormatDouble lays out its
 * result from the digits and exponent of a scientific rendering.
 */
#include "store/convert.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace store {

std::int32_t ParseInt(const std::string& text)
{
    const std::string error = "'" + text + "' is not a valid integer value";
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    if (i == text.size())
        throw ConversionError(error);
    // strtoll alone would skip leading blanks and stop quietly at the first other character, so
    // "12x" would pass as 12.
    for (std::size_t j = i; j < text.size(); ++j) {
        if (text[j] < '0' || text[j] > '9')
            throw ConversionError(error);
    }
    // strtoll leaves errno alone when it succeeds, so an old ERANGE must be cleared. 2147483648
    // fits long long and is caught by the range test.
    errno = 0;
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
        throw ConversionError(error);
    return static_cast<std::int32_t>(v);
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

double ParseDouble(const std::string& text, char decimalSeparator)
{
    const std::string error = "'" + text + "' is not a valid floating point value";
    // Checked here and handed to from_chars with a point: the C library's own parsing would
    // follow the C locale's separator, not the user's.
    std::string plain;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ')
        ++i;
    // from_chars takes no leading plus, so it is dropped here. With ',' as separator, " +1,5E3 "
    // becomes "1.5e3", which is 1500.
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-')
            plain += '-';
        ++i;
    }
    // Digits on both sides of the separator are counted together: with ',' as separator ",5" and
    // "5," pass, a lone "," does not.
    std::size_t digits = 0;
    for (; i < n && IsDigit(text[i]); ++i, ++digits)
        plain += text[i];
    if (i < n && text[i] == decimalSeparator) {
        plain += '.';
        for (++i; i < n && IsDigit(text[i]); ++i, ++digits)
            plain += text[i];
    }
    if (digits == 0)
        throw ConversionError(error);
    if (i < n && (text[i] == 'E' || text[i] == 'e')) {
        plain += 'e';
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            plain += text[i++];
        std::size_t exponentDigits = 0;
        for (; i < n && IsDigit(text[i]); ++i, ++exponentDigits)
            plain += text[i];
        if (exponentDigits == 0)
            throw ConversionError(error);
    }
    while (i < n && text[i] == ' ')
        ++i;
    if (i != n)
        throw ConversionError(error);

    double value = 0;
    const auto result = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (result.ec != std::errc() || result.ptr != plain.data() + plain.size() || !std::isfinite(value)) {
        throw ConversionError(error);
    }
    return value;
}

std::string FormatDouble(double value, char decimalSeparator)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    if (value == 0)
        return "0";

    // 15 significant digits as d.dddddddddddddde±x, locale-independent.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    // to_chars writes no terminating zero, so the end comes from result.ptr.
    const std::string scientific(buffer, result.ptr);
    const std::size_t e = scientific.find('e');
    std::string digits;
    for (std::size_t i = 0; i < e; ++i) {
        if (IsDigit(scientific[i]))
            digits += scientific[i];
    }
    const int exponent = std::atoi(scientific.c_str() + e + 1);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string out = value < 0 ? "-" : "";
    if (exponent >= -5 && exponent < 15) {
        if (exponent < 0) {
            out += '0';
            out += decimalSeparator;
            // 0.00012 has digits "12" and exponent -4, so three zeros go between separator and
            // digits.
            out += std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        } else {
            // The number of digits before the separator. 1500 has digits "15" and whole 4, so two
            // zeros are added; 12.5 has "125" and whole 2 and is split after "12".
            const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
            if (digits.size() <= whole) {
                out += digits + std::string(whole - digits.size(), '0');
            } else {
                out += digits.substr(0, whole);
                out += decimalSeparator;
                out += digits.substr(whole);
            }
        }
    } else {
        out += digits[0];
        if (digits.size() > 1) {
            out += decimalSeparator;
            out += digits.substr(1);
        }
        out += 'E' + std::to_string(exponent);
    }
    return out;
}

}  // namespace store
