#include "app/command_words.h"

#include "common/names.h"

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
    if (word == names::kServiceStartWord)
        return CommandWord::StartedByService;
    return CommandWord::None;
}

}  // namespace app
