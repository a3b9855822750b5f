// Text-to-number conversion with the error texts users see in the error report.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace store {

// A text that is not the number asked for; what() is the text the user sees.
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Decimal integer, optional sign, no blanks: "'%s' is not a valid integer value" otherwise.
std::int32_t ParseInt(const std::string& text);

// Optional blanks, optional sign, digits with at most one decimalSeparator, an optional
// exponent ("E" or "e", optional sign, digits), optional blanks; at least one digit.
// "'%s' is not a valid floating point value" otherwise, and for values out of range.
double ParseDouble(const std::string& text, char decimalSeparator);

// The general form: up to 15 significant digits, trailing zeros dropped, fixed notation
// for exponents from -5 to 14 and "1.5E20" / "1.5E-20" beyond. 0.375 gives "0.375", 0 "0".
std::string FormatDouble(double value, char decimalSeparator);

}  // namespace store
