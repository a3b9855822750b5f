// Text-to-number conversion with the error texts users see in the error report.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Decimal integer, optional sign, no blanks: "'%s' is not a valid integer value" otherwise.
std::int32_t StrToInt(const std::string& text);
