// A copy of a scrambled settings file with the scroll text of every section left empty, for
// the idle lock without it.
//
//     bench_settings_text IN OUT
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "store/line_codec.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_settings_text IN OUT\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    if (!in) {
        std::fprintf(stderr, "bench_settings_text: cannot read %s\n", argv[1]);
        return 1;
    }
    // A list is "Text=" and code 3, its lines, and a line of code 4 alone.
    const std::string textStart = std::string("Text=") + char(3);
    const std::string listEnd(1, char(4));
    std::string out;
    bool inText = false;
    for (const std::string& line : store::DecodeLines(bytes.str(), store::Scrambling::Scrambled)) {
        if (inText && line != listEnd)
            continue;
        store::AppendLine(out, line, store::Scrambling::Scrambled);
        inText = line == textStart;
    }
    std::ofstream(argv[2], std::ios::binary) << out;
    return 0;
}
