// The command words of vardex.exe: looked at only when the command line holds exactly one
// argument, compared with letter case.
#pragma once

#include <string>
#include <vector>

namespace app {

// StartedByService: names::kServiceStartWord.
enum class CommandWord { None, Install, Uninstall, Show, StartedByService };

// arguments: the command line's arguments after the program's name.
CommandWord CommandWordOf(const std::vector<std::string>& arguments);

}  // namespace app
