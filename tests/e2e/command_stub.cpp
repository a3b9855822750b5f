// Stands in for a system tool (bcdedit.exe, icacls.exe) in the test prefix's system folder,
// where Wine has none or one that does nothing: it appends its arguments, one run per line, to
// "<its name>.calls.txt" beside it, and answers from "<its name>.answers.txt" there: each line
// "<prefix of the arguments>|<exit code>|<output with \n for line ends>", the first whose prefix
// starts the arguments; exit code 0 and no output when none does.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// The command line without the program's own name.
std::string Arguments()
{
    std::string line = GetCommandLineA();
    std::size_t at = 0;
    if (!line.empty() && line[0] == '"')
        at = line.find('"', 1) == std::string::npos ? line.size() : line.find('"', 1) + 1;
    else
        at = line.find(' ') == std::string::npos ? line.size() : line.find(' ');
    while (at < line.size() && line[at] == ' ')
        ++at;
    return line.substr(at);
}

std::string Unescaped(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            // The console's text mode makes it CR LF, as Windows' tools print.
            out += "\n";
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

int main()
{
    char path[MAX_PATH] = {};
    const std::string self(path, GetModuleFileNameA(nullptr, path, MAX_PATH));
    const std::string base = self.substr(0, self.find_last_of('.'));
    const std::string arguments = Arguments();
    std::ofstream(base + ".calls.txt", std::ios::app | std::ios::binary) << arguments << "\n";

    std::ifstream answers(base + ".answers.txt", std::ios::binary);
    std::string line;
    while (std::getline(answers, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t first = line.find('|');
        const std::size_t second = first == std::string::npos ? first : line.find('|', first + 1);
        if (second == std::string::npos)
            continue;
        if (arguments.compare(0, first, line, 0, first) != 0)
            continue;
        const std::string output = Unescaped(line.substr(second + 1));
        std::fwrite(output.data(), 1, output.size(), stdout);
        return std::atoi(line.substr(first + 1, second - first - 1).c_str());
    }
    return 0;
}
