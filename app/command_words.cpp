#include "app/command_words.h"

namespace app {

CommandWord CommandWordOf(const std::vector<std::string>& arguments)
{
    if (arguments.size() != 1)
        return CommandWord::None;
    const std::string& word = arguments.front();
    if (word == "Install")
        return CommandWord::Install;
    if (word == "Uninstall")
        return CommandWord::Uninstall;
    if (word == "Show")
        return CommandWord::Show;
    return CommandWord::None;
}

}  // namespace app
