#include "saver/saver_rules.h"

namespace saver {

Actions Decide(const std::string& firstArgument, const OpenMutexFunction& openMutex)
{
    Actions actions;
    // Windows writes the mode as "/s", "/c:1234", "/p"; only the letter is looked at.
    const std::string mode = LowerAsciiLetters(firstArgument);
    const auto has = [&mode](char letter) { return mode.find(letter) != std::string::npos; };

    if (!openMutex(kMainMutex, kMutexAccess)) {
        if (has('p'))
            actions.box = Box{kNotExecutedText, kCaption, kNotExecutedFlags};
        return actions;
    }
    // A lock that runs already would drop the request anyway; not sending keeps it from queueing.
    if (has('s') && !openMutex(kLockMutex, kMutexAccess))
        actions.broadcast = Broadcast{kLockMessageName, kLockNowCode, 0};
    if (has('c'))
        actions.box = Box{kNothingToConfigureText, kCaption, kNothingToConfigureFlags};
    return actions;
}

std::string LowerAsciiLetters(std::string text)
{
    // Not tolower: the user's code page must not change what counts as a mode letter.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string FirstArgument(const std::string& commandLine)
{
    std::size_t i = 0;
    const std::size_t n = commandLine.size();

    // The program name: quotes group, backslashes are plain (paths end in them).
    bool quoted = false;
    while (i < n && (quoted || !IsBlank(commandLine[i]))) {
        if (commandLine[i] == '"')
            quoted = !quoted;
        ++i;
    }
    while (i < n && IsBlank(commandLine[i]))
        ++i;

    std::string argument;
    quoted = false;
    while (i < n && (quoted || !IsBlank(commandLine[i]))) {
        std::size_t backslashes = 0;
        while (i < n && commandLine[i] == '\\') {
            ++backslashes;
            ++i;
        }
        if (i < n && commandLine[i] == '"') {
            // 2n backslashes and a quote: n backslashes and a quote that opens or closes;
            // 2n+1: n backslashes and a literal quote.
            argument.append(backslashes / 2, '\\');
            if (backslashes % 2 == 1) {
                argument += '"';
            } else if (quoted && i + 1 < n && commandLine[i + 1] == '"') {
                argument += '"';  // "" inside quotes: a literal quote, still quoted
                ++i;
            } else {
                quoted = !quoted;
            }
            ++i;
        } else {
            argument.append(backslashes, '\\');
            if (i < n && (quoted || !IsBlank(commandLine[i])))
                argument += commandLine[i++];
        }
    }
    return argument;
}

}  // namespace saver
