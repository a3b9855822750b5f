/*
 * Sorts the command line into one of two kinds of command. CommandWordOf takes a lone word in its
 * exact letter case. ScriptCommandOf takes a first argument that starts with '/' and returns its
 * verb, its operands and whether a value must be prompted for.
 */
#include "app/command_words.h"

#include "common/names.h"

namespace app {

const char kScriptUsage[] = "usage: vardex.exe /export FILE | /import FILE | /set SECTION KEY [VALUE|-] | /status";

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

namespace {

std::string Lowered(const std::string& text)
{
    std::string out = text;
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace

ScriptCommand ScriptCommandOf(const std::vector<std::string>& arguments)
{
    ScriptCommand command;
    if (arguments.empty() || arguments.front().empty() || arguments.front()[0] != '/')
        return command;
    // Malformed stands until a known word comes with fitting operands, so an unknown word such as
    // "/foo" also ends as a usage error.
    command.verb = ScriptVerb::Malformed;
    const std::string word = Lowered(arguments.front());
    const std::size_t operands = arguments.size() - 1;
    ScriptVerb verb = ScriptVerb::Malformed;
    bool fits = false;
    if (word == "/export" || word == "/import") {
        verb = word == "/export" ? ScriptVerb::Export : ScriptVerb::Import;
        fits = operands == 1 && !arguments[1].empty();
    } else if (word == "/set") {
        verb = ScriptVerb::Set;
        // The count is tested first, so arguments[2], the key, exists when it is read. The section
        // may be empty.
        fits = (operands == 2 || operands == 3) && !arguments[2].empty();
    } else if (word == "/status") {
        verb = ScriptVerb::Status;
        fits = operands == 0;
    }
    if (!fits)
        return command;
    command.verb = verb;
    command.operands.assign(arguments.begin() + 1, arguments.end());
    // With two operands the first test settles it and operands[2] is not read. "/set S K -" loses
    // its "-" here.
    if (verb == ScriptVerb::Set && (operands == 2 || command.operands[2] == "-")) {
        command.promptForValue = true;
        command.operands.resize(2);
    }
    return command;
}

}  // namespace app
