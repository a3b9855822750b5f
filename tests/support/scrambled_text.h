// A settings file's bytes as the program stores them, from its plain lines.
#pragma once

#include <string>
#include <vector>

#include "store/line_codec.h"

namespace test_support {

inline std::string Scrambled(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines)
        store::AppendLine(out, line, store::Scrambling::Scrambled);
    return out;
}

}  // namespace test_support
