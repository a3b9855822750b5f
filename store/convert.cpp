#include "store/convert.h"

#include <cerrno>
#include <cstdlib>

std::int32_t StrToInt(const std::string& text)
{
    const std::string error = "'" + text + "' is not a valid integer value";
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (i == text.size()) throw EConvertError(error);
    for (std::size_t j = i; j < text.size(); ++j) {
        if (text[j] < '0' || text[j] > '9') throw EConvertError(error);
    }
    errno = 0;
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX) throw EConvertError(error);
    return static_cast<std::int32_t>(v);
}
