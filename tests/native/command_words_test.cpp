// The command words of vardex.exe: exactly one argument, compared with letter case.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_words.h"

namespace {

using app::CommandWord;

struct Case {
    std::vector<std::string> arguments;
    CommandWord expected;
};

// The argument is neither trimmed nor stripped of a slash, and a second argument spoils even a
// valid first one.
TEST(CommandWords, OnlyOneExactWordCounts)
{
    // The first row has no argument at all, while the row with "" has one empty argument; both
    // give None.
    const Case cases[] = {
        {{}, CommandWord::None},
        {{"Install"}, CommandWord::Install},
        {{"Uninstall"}, CommandWord::Uninstall},
        {{"Show"}, CommandWord::Show},
        {{"Service"}, CommandWord::StartedByService},
        {{"service"}, CommandWord::None},
        {{"Service", "Show"}, CommandWord::None},
        {{"show"}, CommandWord::None},
        {{"SHOW"}, CommandWord::None},
        {{"install"}, CommandWord::None},
        {{"Show "}, CommandWord::None},
        {{"/Show"}, CommandWord::None},
        {{""}, CommandWord::None},
        {{"Show", "Show"}, CommandWord::None},
        {{"Show", "x"}, CommandWord::None},
        {{"Uninstall", "now"}, CommandWord::None},
    };
    for (const Case& c : cases) {
        // The brackets make a trailing space or an empty argument visible in a failure message:
        // "Show " appears as [Show ], no arguments as nothing.
        std::string shown;
        for (const std::string& a : c.arguments)
            shown += "[" + a + "]";
        EXPECT_EQ(app::CommandWordOf(c.arguments), c.expected) << "arguments " << shown;
    }
}

}  // namespace
