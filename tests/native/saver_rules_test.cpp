// SSVardex's decision: the command line Windows gives the screen saver, against the mutexes
// that exist at that moment.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "saver/saver_rules.h"

namespace {

using saver::Actions;

// The mutexes as vardex.exe leaves them.
enum class State { NotRunning, RunningNoLock, RunningLocked };

const char* Name(State s)
{
    switch (s) {
    case State::NotRunning: return "vardex not running";
    case State::RunningNoLock: return "vardex running, no lock";
    case State::RunningLocked: return "vardex running, lock running";
    }
    return "?";
}

// Answers opens for the mutexes that exist and records every open in order.
class FakeMutexes {
public:
    explicit FakeMutexes(std::set<std::string> existing) : existing_(std::move(existing)) {}
    explicit FakeMutexes(State s)
        : FakeMutexes(s == State::NotRunning      ? std::set<std::string>{}
                      : s == State::RunningNoLock ? std::set<std::string>{"Vdxmu01"}
                                                  : std::set<std::string>{"Vdxmu01", "Vdxmu02"})
    {
    }

    saver::OpenMutexFunction Function()
    {
        return [this](const std::string& name, unsigned long access) {
            opened.push_back(name);
            accesses.push_back(access);
            return existing_.count(name) != 0;
        };
    }

    std::vector<std::string> opened;
    std::vector<unsigned long> accesses;

private:
    std::set<std::string> existing_;
};

// Expected outcome: "L" the lock request goes out, "E" the box "Vardex is not executed !",
// "I" the box "Nothing to configure !", "-" nothing at all.
struct Row {
    const char* arguments;  // what follows the program name on the command line
    const char* notRunning;
    const char* runningNoLock;
    const char* runningLocked;
};

const Row kRows[] = {
    // Run mode: only with vardex running and no lock.
    {"/s", "-", "L", "-"},
    {"/S", "-", "L", "-"},
    {"-s", "-", "L", "-"},
    {"s", "-", "L", "-"},
    // Settings, alone or with the window number behind a colon.
    {"/c", "-", "I", "I"},
    {"/C", "-", "I", "I"},
    {"/c:1234", "-", "I", "I"},
    {"/C:1234", "-", "I", "I"},
    // Preview: the window number is the second argument.
    {"/p 1234", "E", "-", "-"},
    {"/P 1234", "E", "-", "-"},
    {"/p", "E", "-", "-"},
    // Several letters do several things; the request goes out before the box.
    {"/sc", "-", "LI", "I"},
    {"/cs", "-", "LI", "I"},
    {"/sp", "E", "L", "-"},
    {"/cp", "E", "I", "I"},
    {"/SCP", "E", "LI", "I"},
    // No argument, or no mode letter.
    {"", "-", "-", "-"},
    {"x", "-", "-", "-"},
    {"/a:1234", "-", "-", "-"},
    {"1234", "-", "-", "-"},
    // Only the first argument counts, as the C runtime splits the line.
    {"x /s", "-", "-", "-"},
    {"/x /c", "-", "-", "-"},
    {"1234 /p", "-", "-", "-"},
    {"\"/s\"", "-", "L", "-"},
    {"\"x /s\"", "-", "L", "-"},
    {"\"x\" /s", "-", "-", "-"},
    {"x\" \"/c", "-", "I", "I"},
};

std::string Describe(const Actions& a)
{
    std::string d;
    if (a.broadcast)
        d += "L";
    if (a.box)
        d += a.box->text == "Vardex is not executed !" ? "E" : a.box->text == "Nothing to configure !" ? "I" : "?";
    return d.empty() ? "-" : d;
}

void ExpectOutcome(const std::string& commandLine, State state, const std::string& expected, bool runRequest)
{
    SCOPED_TRACE("command line [" + commandLine + "], " + Name(state));
    FakeMutexes mutexes(state);
    const Actions a = saver::Decide(saver::FirstArgument(commandLine), mutexes.Function());
    EXPECT_EQ(Describe(a), expected);

    if (expected.find('L') != std::string::npos) {
        ASSERT_TRUE(a.broadcast);
        EXPECT_EQ(a.broadcast->messageName, "Vdxms01");
        EXPECT_EQ(a.broadcast->wParam, 1u);
        EXPECT_EQ(a.broadcast->lParam, 0);
    }
    if (expected.find('E') != std::string::npos) {
        ASSERT_TRUE(a.box);
        EXPECT_EQ(a.box->text, "Vardex is not executed !");
        EXPECT_EQ(a.box->caption, "Vardex Screen Saver");
        EXPECT_EQ(a.box->flags, 0x2010u);  // task-modal, error icon, OK
    }
    if (expected.find('I') != std::string::npos) {
        ASSERT_TRUE(a.box);
        EXPECT_EQ(a.box->text, "Nothing to configure !");
        EXPECT_EQ(a.box->caption, "Vardex Screen Saver");
        EXPECT_EQ(a.box->flags, 0x2040u);  // task-modal, information icon, OK
    }

    // "Vdxmu01" first, always; "Vdxmu02" after it only for a run request with vardex running.
    std::vector<std::string> expectedOpens{"Vdxmu01"};
    if (state != State::NotRunning && runRequest)
        expectedOpens.push_back("Vdxmu02");
    EXPECT_EQ(mutexes.opened, expectedOpens);
    for (unsigned long access : mutexes.accesses)
        EXPECT_EQ(access, 0x1F0001u);  // MUTEX_ALL_ACCESS
}

TEST(SaverRules, EveryArgumentAgainstEveryStateOfTheMutexes)
{
    for (const Row& r : kRows) {
        const std::string line = std::string("SSVARDEX.SCR") + (*r.arguments ? " " : "") + r.arguments;
        // Where the request goes out without a lock, it is a run request.
        const bool runRequest = std::string(r.runningNoLock).find('L') != std::string::npos;
        ExpectOutcome(line, State::NotRunning, r.notRunning, runRequest);
        ExpectOutcome(line, State::RunningNoLock, r.runningNoLock, runRequest);
        ExpectOutcome(line, State::RunningLocked, r.runningLocked, runRequest);
    }
}

// The main mutex decides first: a lock mutex alone (no vardex.exe) is never even looked at.
TEST(SaverRules, ALockMutexWithoutTheMainOneIsIgnored)
{
    for (const char* argument : {"/s", "/c", "/p", "/scp", ""}) {
        SCOPED_TRACE(argument);
        FakeMutexes mutexes({"Vdxmu02"});
        const Actions a = saver::Decide(argument, mutexes.Function());
        EXPECT_FALSE(a.broadcast);
        EXPECT_EQ(a.box.has_value(), std::string(argument).find('p') != std::string::npos);
        EXPECT_EQ(mutexes.opened, std::vector<std::string>{"Vdxmu01"});
    }
}

// Windows starts the saver with its full path, quoted when it holds blanks.
TEST(SaverRules, ProgramPathsWithBlanksAndQuotes)
{
    struct Case {
        const char* line;
        const char* expected;
    };
    const Case cases[] = {
        {"C:\\WINDOWS\\SSVARDEX.SCR /s", "L"},
        {"\"C:\\Program Files\\Vardex\\SSVardex.scr\" /s", "L"},
        {"\"C:\\Program Files\\Vardex\\SSVardex.scr\"", "-"},
        {"\"C:\\Program Files\\Vardex\\SSVardex.scr\" /c:4242", "I"},
        // A path ending in a backslash does not escape the quote of the program name.
        {"\"C:\\Vardex\\\" /s", "L"},
        {"", "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        FakeMutexes mutexes(State::RunningNoLock);
        EXPECT_EQ(Describe(saver::Decide(saver::FirstArgument(c.line), mutexes.Function())), c.expected);
    }
}

TEST(SaverRules, FirstArgumentFollowsTheCRuntimeRules)
{
    struct Case {
        const char* line;
        const char* first;
    };
    const Case cases[] = {
        {"", ""},
        {"SSVardex.scr", ""},
        {"SSVardex.scr   ", ""},
        {"SSVardex.scr /s", "/s"},
        {"SSVardex.scr\t/s\t1234", "/s"},
        {"SSVardex.scr    /c:1234   ", "/c:1234"},
        {"SSVardex.scr /p 1234", "/p"},
        {"\"C:\\Program Files\\SSVardex.scr\" /p 1234", "/p"},
        {"\"C:\\Program Files\\SSVardex.scr\"", ""},
        // The program name runs to the first blank outside quotes, backslashes and all.
        {"C:\\a\" \"b\\SSVardex.scr /s", "/s"},
        {"\"C:\\Vardex\\\" /s", "/s"},
        {"\"C:\\x.scr\"/s /c", "/c"},
        // Quotes group and vanish; an unclosed one runs to the end.
        {"x \"/s\"", "/s"},
        {"x \"a b\" c", "a b"},
        {"x a\" \"b c", "a b"},
        {"x \"a b", "a b"},
        {"x \"\"", ""},
        {"x \"\" /s", ""},
        {"x \"a\"\"b\" c", "a\"b"},
        // Backslashes escape only before a quote.
        {"x a\\b\\\\c", "a\\b\\\\c"},
        {"x a\\", "a\\"},
        {"x \\\"s", "\"s"},
        {"x \\\\\"a b\"", "\\a b"},
        {"x \\\\\\\"a b", "\\\"a"},
        {"x \"a\\\\\" b", "a\\"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(saver::FirstArgument(c.line), c.first) << "command line [" << c.line << "]";
}

TEST(SaverRules, LowerCasesOnlyTheLettersAToZ)
{
    EXPECT_EQ(saver::LowerAsciiLetters("/S:1234"), "/s:1234");
    EXPECT_EQ(saver::LowerAsciiLetters("AZaz"), "azaz");
    // The neighbours of the ranges stay.
    EXPECT_EQ(saver::LowerAsciiLetters("@[`{"), "@[`{");
    // Letters of the code page above 127 (here cp1252 "Š", "À", "Ó", "Þ") stay as they are.
    EXPECT_EQ(saver::LowerAsciiLetters("\x8A\xC0\xD3\xDE"), "\x8A\xC0\xD3\xDE");
    EXPECT_EQ(saver::LowerAsciiLetters(""), "");
}

}  // namespace
