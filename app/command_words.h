// The command words of vardex.exe: looked at only when the command line holds exactly one
// argument, compared with letter case. The scripted commands ("/export" and the like) are
// recognised on their own, whatever their letter case, with their operands.
#pragma once

#include <string>
#include <vector>

namespace app {

// StartedByService: names::kServiceStartWord.
enum class CommandWord { None, Install, Uninstall, Show, StartedByService };

// arguments: the command line's arguments after the program's name.
CommandWord CommandWordOf(const std::vector<std::string>& arguments);

enum class ScriptVerb {
    None,       // no scripted command: the program starts as it always did
    Malformed,  // a word of ours in a form we do not take: a usage error
    Export,     // operands: the file
    Import,     // operands: the file
    Set,        // operands: section, key and, unless the value is to be prompted for, the value
    Status,
};

struct ScriptCommand {
    ScriptVerb verb = ScriptVerb::None;
    std::vector<std::string> operands;
    // With Set: no value given, or "-": the value is typed at a prompt without echo.
    bool promptForValue = false;
};

// A first argument starting with '/' is always taken as a scripted command, never as a start.
ScriptCommand ScriptCommandOf(const std::vector<std::string>& arguments);

// The one line a usage error prints.
extern const char kScriptUsage[];

}  // namespace app
