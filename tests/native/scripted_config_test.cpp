// vardex.exe's scripted commands over an in-memory settings file: the forms of the command
// line, what each command prints and exits with, and that a refused or malformed change leaves
// the file byte for byte as it was, both where the file is written here and where the service
// applies the save (its request handler over the same files).
#include "app/scripted_config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_words.h"
#include "service/settings_service.h"
#include "store/line_codec.h"
#include "store/memory_file.h"
#include "store/password_store.h"
#include "store/settings_file.h"
#include "tests/support/memory_files.h"
#include "tests/support/scrambled_text.h"

namespace {

using app::ScriptVerb;
using Lines = std::vector<std::string>;
using test_support::Scrambled;

const std::string kDir = "C:\\ProgramData\\Vardex\\";
// Built from kDir, as the peers below are built from the SIDs: objects at namespace scope in one
// file are initialized from top to bottom, so what they use has to stay above them.
const std::string kFile = kDir + "Vardex.dat";
// A SID doubles as the name of the account's section in the settings file.
const std::string kAliceSid = "S-1-5-21-1-2-3-1001";
const std::string kDaveSid = "S-1-5-21-1-2-3-1002";
const service::Peer kAlice{"alice", kAliceSid, false};
const service::Peer kDave{"dave", kDaveSid, true};  // a member of Administrators
// The hashing rounds, kept tiny so that the tests stay quick. VerifyPassword is not given the
// number, so a hash made with it can still be checked.
constexpr unsigned kFast = 3;

// TEST(ScriptCommandForms): what the command line's arguments are taken as.
struct FormCase {
    // The arguments as they follow the program name; operands and prompt count only where the verb
    // is a real command.
    Lines arguments;
    ScriptVerb verb;
    Lines operands;
    bool prompt;
};

TEST(ScriptCommandForms, EachFormAndEveryMalformedOne)
{
    // A first word without a slash is no scripted command at all, while an unknown word with one
    // is malformed: "Show" against "/Show". Case does not matter in the verb. An empty value is a
    // legitimate setting, but an empty file name or key is not. For LockPwd a missing value and
    // "-" mean the same, a prompt, and the "-" does not stay among the operands.
    const FormCase cases[] = {
        {{}, ScriptVerb::None, {}, false},
        {{"Show"}, ScriptVerb::None, {}, false},
        {{"Install"}, ScriptVerb::None, {}, false},
        {{"/export", "a.ini"}, ScriptVerb::Export, {"a.ini"}, false},
        {{"/EXPORT", "-"}, ScriptVerb::Export, {"-"}, false},
        {{"/import", "C:\\x y\\a.ini"}, ScriptVerb::Import, {"C:\\x y\\a.ini"}, false},
        {{"/set", "[]", "HotKey", "192"}, ScriptVerb::Set, {"[]", "HotKey", "192"}, false},
        {{"/Set", ".Default", "Text", ""}, ScriptVerb::Set, {".Default", "Text", ""}, false},
        {{"/set", ".Default", "LockPwd"}, ScriptVerb::Set, {".Default", "LockPwd"}, true},
        {{"/set", ".Default", "LockPwd", "-"}, ScriptVerb::Set, {".Default", "LockPwd"}, true},
        {{"/status"}, ScriptVerb::Status, {}, false},
        {{"/Status"}, ScriptVerb::Status, {}, false},
        {{"/export"}, ScriptVerb::Malformed, {}, false},
        {{"/export", ""}, ScriptVerb::Malformed, {}, false},
        {{"/export", "a", "b"}, ScriptVerb::Malformed, {}, false},
        {{"/import"}, ScriptVerb::Malformed, {}, false},
        {{"/set", "[]"}, ScriptVerb::Malformed, {}, false},
        {{"/set", "[]", ""}, ScriptVerb::Malformed, {}, false},
        {{"/set", "[]", "HotKey", "1", "2"}, ScriptVerb::Malformed, {}, false},
        {{"/status", "now"}, ScriptVerb::Malformed, {}, false},
        {{"/Show"}, ScriptVerb::Malformed, {}, false},
        {{"/"}, ScriptVerb::Malformed, {}, false},
        {{"/export=a.ini"}, ScriptVerb::Malformed, {}, false},
    };
    for (const FormCase& c : cases) {
        std::string shown;
        for (const std::string& a : c.arguments)
            shown += "[" + a + "]";
        const app::ScriptCommand command = app::ScriptCommandOf(c.arguments);
        EXPECT_EQ(command.verb, c.verb) << shown;
        if (c.verb != ScriptVerb::Malformed && c.verb != ScriptVerb::None) {
            EXPECT_EQ(command.operands, c.operands) << shown;
            EXPECT_EQ(command.promptForValue, c.prompt) << shown;
        }
    }
    // The environment is empty, so a malformed command has to be answered before any file, prompt
    // or service is needed.
    const app::ScriptResult usage = app::RunScript(app::ScriptCommandOf({"/status", "x"}), {});
    EXPECT_EQ(usage.exitCode, app::kExitUsage);
    EXPECT_NE(usage.err.find("usage: vardex.exe /export FILE"), std::string::npos) << usage.err;
}

// Who changes the settings file: the command itself, or the service's request handler on its
// behalf.
enum class Writer { File, Service };

// Holds the state that outlives a single command: the files, the lines still to be typed and the
// requests sent. Environments made by Env point back to it and must not outlive it.
class ScriptedConfig : public ::testing::TestWithParam<Writer> {
protected:
    // Runs before each test, and again by hand in tests that loop over cases. It resets only the
    // settings file and the hash: typed_, requests_ and other files such as in.ini keep what they
    // had.
    void SetUp() override
    {
        aliceHash_ = store::HashPassword("alice's secret", kFast);
        // The lines between \x03 and \x04 are one list value of three lines, the middle one empty.
        // Alice's bounds are fractions of a day, so 0.25 to 0.75 is 06:00 to 18:00. Dave has no
        // section, which makes him the account that runs on .Default's options.
        files_.Put(kFile, Scrambled({"[]",
                                     "HotKey=16576",
                                     "Admin=",
                                     "[.Default]",
                                     "TimeOut=15",
                                     "PowerMode=0",
                                     "LogFile=0",
                                     "Text=\x03",
                                     "This computer is locked.",
                                     "",
                                     "Bye",
                                     "\x04",
                                     "[" + kAliceSid + "]",
                                     "Name=alice",
                                     "ProfileName=" + kAliceSid,
                                     "LockPwd=" + aliceHash_,
                                     "TimeOut=60",
                                     "LeftTimeBound=0.25",
                                     "RightTimeBound=0.75",
                                     "TimeLimit=1"}));
    }

    app::ScriptEnvironment Env(const service::Peer& caller)
    {
        app::ScriptEnvironment env;
        env.files = files_;
        env.caller = caller;
        env.passwordIterations = kFast;
        env.profileOf = [](const std::string& admin) { return admin; };
        env.localNow = [] { return 46000.5; };  // noon
        // Equal to the local time, so the two clocks show no offset between them.
        env.universalNow = [] { return 46000.5; };
        // Hands out typed_ from the front, one line for each prompt. With nothing left it returns
        // false, as when the input ends, and the command fails without a change.
        env.readHidden = [this](const std::string&, std::string& line) {
            if (typed_.empty())
                return false;
            // The line is copied out before the erase, which destroys the element it comes from.
            line = typed_.front();
            typed_.erase(typed_.begin());
            return true;
        };
        // With no sendToService the command works on the file directly and asks lockRuns about the
        // lock; status then reports the service as not installed.
        if (GetParam() == Writer::File) {
            env.settingsFileName = kFile;
            env.lockRuns = [] { return false; };
        } else {
            // The settings are stored under kFile's full path, not under this bare name, so a
            // command that went past the service would not find them.
            env.settingsFileName = "Vardex.dat";
            // The caller is captured by value because the function is called after Env has
            // returned.
            env.sendToService = [this, caller](const std::string& text) {
                service::Request request;
                // An ASSERT here would not compile: it returns without a value, and this function
                // has to return a string.
                EXPECT_TRUE(service::ParseRequest(text, request));
                service::SettingsServiceEnvironment serviceEnv;
                serviceEnv.dataDirectory = kDir;
                serviceEnv.files = files_;
                serviceEnv.profileOf = [](const std::string& admin) { return admin; };
                // The session is locked in each answer, which is where the "locked" in the
                // service's status output comes from.
                serviceEnv.sessionState = [](unsigned long, service::ClientReport& report) {
                    report.locked = true;
                    return true;
                };
                // Kept so that a test can search all that went to the service for a password in
                // plain text.
                requests_.push_back(text);
                return service::FormatAnswer(service::HandleSettingsRequest(caller, request, serviceEnv));
            };
        }
        return env;
    }

    // Makes a new environment for each command, so one run passes nothing to the next except
    // through the fixture's members.
    app::ScriptResult Run(const service::Peer& caller, const Lines& arguments)
    {
        return app::RunScript(app::ScriptCommandOf(arguments), Env(caller));
    }

    // Reads one key from a copy of the stored bytes, so looking at a value can't alter the file
    // under test. A key that is not there gives an empty string, which the tests use to show that
    // nothing was written.
    std::string Value(const std::string& section, const std::string& key)
    {
        store::MemoryFile copy(kFile, files_.Content(kFile));
        std::string value;
        store::SettingsFile(kFile, store::Scrambling::Scrambled, copy).ReadString(section, key, value);
        return value;
    }

    test_support::MemoryFiles files_;
    std::string aliceHash_;
    Lines typed_;
    Lines requests_;
};

INSTANTIATE_TEST_SUITE_P(BothWriters, ScriptedConfig, ::testing::Values(Writer::File, Writer::Service),
                         [](const ::testing::TestParamInfo<Writer>& info) {
                             // Names the two runs of each test; without it they would be numbered
                             // 0 and 1.
                             return info.param == Writer::File ? std::string("File") : std::string("Service");
                         });

// One command and how it must end. The message is looked for only when the exit code is not
// kExitDone; a successful command must print nothing to stderr.
struct Outcome {
    const char* name;
    service::Peer caller;
    std::string ini;  // written to in.ini; empty: the arguments name what they name
    Lines arguments;
    int exitCode;
    std::string message;  // a part of stderr's line
};

TEST_P(ScriptedConfig, GoodAndBadInputsExitAndSayWhy)
{
    // A text that occurs nowhere else in the cases, so finding it in any output or request means
    // that the password leaked.
    const std::string plainPassword = "hunter2-plain";
    // The exit code tells the kinds of failure apart: kExitRefused for a well-formed change that
    // may not be made, kExitFile for a file that is missing or can't be parsed, kExitUsage for a
    // prompt asked for a key that has none. A file is taken whole or not at all: TimeOut=30 is
    // good, but PowerMode=9 beside it is over the limit of 3, so neither is stored. In "caf\xE9"
    // the last byte opens a longer UTF-8 sequence that the line end cuts off.
    const Outcome cases[] = {
        {"one key", kAlice, "", {"/set", kAliceSid, "TimeOut", "120"}, app::kExitDone, ""},
        {"brackets round the section", kDave, "", {"/set", "[]", "HotKey", "192"}, app::kExitDone, ""},
        {"unknown key", kDave, "", {"/set", ".Default", "Colour", "red"}, app::kExitRefused, "Colour (unknown key)"},
        {"unknown section", kDave, "", {"/set", "bob", "TimeOut", "30"}, app::kExitRefused, "unknown section"},
        {"out of range",
         kAlice,
         "",
         {"/set", kAliceSid, "TimeOut", "5"},
         app::kExitRefused,
         "out of range 15 to 65535"},
        {"not a number", kDave, "", {"/set", ".Default", "PowerMode", "x"}, app::kExitRefused, "out of range 0 to 3"},
        {"a bound past midnight",
         kDave,
         "",
         {"/set", kAliceSid, "RightTimeBound", "1.5"},
         app::kExitRefused,
         "RightTimeBound (out of range"},
        {"not the caller's key",
         kAlice,
         "",
         {"/set", "[]", "HotKey", "192"},
         app::kExitRefused,
         "only the administrator may change [] HotKey"},
        {"not the caller's hours", kAlice, "", {"/set", kAliceSid, "TimeLimit", "0"}, app::kExitRefused, "TimeLimit"},
        {"plain password on the command line",
         kDave,
         "",
         {"/set", kAliceSid, "LockPwd", plainPassword},
         app::kExitRefused,
         "plain text on the command line"},
        {"plain password in a file",
         kDave,
         "[" + kAliceSid + "]\r\nLockPwd=" + plainPassword + "\r\n",
         {"/import", "in.ini"},
         app::kExitRefused,
         "LockPwd (a password in plain text"},
        {"damaged hash",
         kDave,
         "[" + kAliceSid + "]\r\nLockPwd=$pbkdf2-sha256$1$zz\r\n",
         {"/import", "in.ini"},
         app::kExitRefused,
         "not a complete hash"},
        {"one bad key refuses the good ones",
         kDave,
         "[.Default]\r\nTimeOut=30\r\nPowerMode=9\r\n",
         {"/import", "in.ini"},
         app::kExitRefused,
         "PowerMode (out of range"},
        {"missing file", kDave, "", {"/import", "missing.ini"}, app::kExitFile, "missing.ini"},
        {"not UTF-8",
         kDave,
         "[.Default]\r\nTimeOut=30\r\nName=caf\xE9\r\n",
         {"/import", "in.ini"},
         app::kExitFile,
         "in.ini line 3: not UTF-8"},
        {"not INI",
         kDave,
         "[.Default]\r\njust words\r\n",
         {"/import", "in.ini"},
         app::kExitFile,
         "in.ini line 2: neither [section] nor key=value"},
        {"key before a section",
         kDave,
         "TimeOut=30\r\n",
         {"/import", "in.ini"},
         app::kExitFile,
         "in.ini line 1: a key before any [section]"},
        {"key twice",
         kDave,
         "[.Default]\r\nTimeOut=30\r\nTimeOut=40\r\n",
         {"/import", "in.ini"},
         app::kExitFile,
         "line 3: TimeOut given twice"},
        {"prompted value for another key",
         kDave,
         "",
         {"/set", ".Default", "TimeOut", "-"},
         app::kExitUsage,
         "only LockPwd"},
    };
    for (const Outcome& c : cases) {
        // The framework calls this once for the whole test; without the second call a row would
        // start from what the successful rows before it had written.
        SetUp();
        if (!c.ini.empty())
            files_.Put("in.ini", c.ini);
        const std::string before = files_.Content(kFile);
        const app::ScriptResult result = Run(c.caller, c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.name << ": " << result.err;
        if (c.exitCode == app::kExitDone) {
            EXPECT_EQ(result.err, "") << c.name;
            EXPECT_NE(files_.Content(kFile), before) << c.name;
        } else {
            EXPECT_NE(result.err.find(c.message), std::string::npos) << c.name << ": " << result.err;
            // The first line end is also the last character, so the message is exactly one line.
            EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << c.name << ": one line";
            EXPECT_EQ(files_.Content(kFile), before) << c.name << ": the file changed";
        }
        EXPECT_EQ(result.err.find(plainPassword), std::string::npos) << c.name;
        EXPECT_EQ(result.out.find(plainPassword), std::string::npos) << c.name;
        // When the command writes the file itself nothing is sent, and this loop has nothing to
        // check.
        for (const std::string& request : requests_)
            EXPECT_EQ(request.find(plainPassword), std::string::npos) << c.name << ": sent " << request;
        // SetUp does not empty the list, and old requests would be blamed on the next row.
        requests_.clear();
    }
}

TEST_P(ScriptedConfig, ExportImportExportGivesTheSameText)
{
    // Both kinds of caller, because an ordinary user's export hides the password and has to
    // survive the import all the same.
    for (const service::Peer& caller : {kDave, kAlice}) {
        SetUp();
        ASSERT_EQ(Run(caller, {"/export", "out.ini"}).exitCode, app::kExitDone);
        const std::string first = files_.Content("out.ini");
        const std::string fileBefore = files_.Content(kFile);
        const app::ScriptResult imported = Run(caller, {"/import", "out.ini"});
        EXPECT_EQ(imported.exitCode, app::kExitDone) << imported.err;
        // Alice's file holds the placeholder in place of her hash. The import must take it as
        // "unchanged", neither refusing it nor storing it as a password.
        EXPECT_EQ(files_.Content(kFile), fileBefore) << caller.userName << ": nothing changed, nothing written";
        ASSERT_EQ(Run(caller, {"/export", "again.ini"}).exitCode, app::kExitDone);
        EXPECT_EQ(files_.Content("again.ini"), first) << caller.userName;
        // Plain text, each list line a key of its own; the hash only for the administrator.
        EXPECT_NE(first.find("[.Default]\r\nTimeOut=15\r\nPowerMode=0\r\nLogFile=0\r\nText=This computer is "
                             "locked.\r\nText=\r\nText=Bye\r\n"),
                  std::string::npos)
            << first;
        const std::string shownPassword = caller.administratorsMember ? aliceHash_ : service::kHiddenPassword;
        EXPECT_NE(first.find("LockPwd=" + shownPassword + "\r\n"), std::string::npos) << first;
    }
}

TEST_P(ScriptedConfig, AnAdministratorsExportCarriesThePasswordsToAnotherFile)
{
    ASSERT_EQ(Run(kDave, {"/export", "out.ini"}).exitCode, app::kExitDone);
    // The new file has no section for Alice, so the import has to create it with all its keys, and
    // HotKey has to go from 0 back to the exported 16576.
    files_.Put(kFile, Scrambled({"[]", "HotKey=0", "[.Default]", "TimeOut=15"}));
    const app::ScriptResult result = Run(kDave, {"/import", "out.ini"});
    ASSERT_EQ(result.exitCode, app::kExitDone) << result.err;
    EXPECT_EQ(Value(kAliceSid, "LockPwd"), aliceHash_);
    EXPECT_TRUE(store::VerifyPassword(Value(kAliceSid, "LockPwd"), "alice's secret"));
    EXPECT_EQ(Value("", "HotKey"), "16576");
    EXPECT_EQ(Value(kAliceSid, "TimeLimit"), "1");
}

TEST_P(ScriptedConfig, APasswordIsTypedTwiceWithoutEchoAndStoredAsAHash)
{
    // One line for the prompt and one for its repetition; the command uses up both.
    typed_ = {"new one", "new one"};
    app::ScriptResult result = Run(kAlice, {"/set", kAliceSid, "LockPwd"});
    ASSERT_EQ(result.exitCode, app::kExitDone) << result.err;
    EXPECT_TRUE(store::VerifyPassword(Value(kAliceSid, "LockPwd"), "new one"));
    EXPECT_EQ(files_.Content(kFile).find("new one"), std::string::npos);

    // Taken after the successful change, so the two failing commands below are measured against
    // the new password and not the one from SetUp.
    const std::string before = files_.Content(kFile);
    typed_ = {"first", "second"};
    result = Run(kAlice, {"/set", kAliceSid, "LockPwd", "-"});
    EXPECT_EQ(result.exitCode, app::kExitRefused);
    EXPECT_NE(result.err.find("the two passwords differ"), std::string::npos) << result.err;
    // Nothing left to type makes the prompt itself fail, which exits with kExitFailed; two
    // passwords that differ are a refusal instead.
    typed_ = {};
    result = Run(kAlice, {"/set", kAliceSid, "LockPwd"});
    EXPECT_EQ(result.exitCode, app::kExitFailed);
    EXPECT_EQ(files_.Content(kFile), before);

    // A hash on the command line is taken as it is.
    const std::string hash = store::HashPassword("given", kFast);
    ASSERT_EQ(Run(kAlice, {"/set", kAliceSid, "LockPwd", hash}).exitCode, app::kExitDone);
    // Exact equality shows that the hash was not hashed a second time.
    EXPECT_EQ(Value(kAliceSid, "LockPwd"), hash);
}

// An account without options of its own runs on ".Default"'s: one option set for it takes
// the rest from there, as the window's first save of the account does.
TEST_P(ScriptedConfig, AnOptionOfAnAccountOnTheDefaultsTakesTheRestOfThemAlong)
{
    const app::ScriptResult result = Run(kDave, {"/set", kDaveSid, "TimeOut", "30"});
    ASSERT_EQ(result.exitCode, app::kExitDone) << result.err;
    EXPECT_EQ(Value(kDaveSid, "ProfileName"), kDaveSid);
    EXPECT_EQ(Value(kDaveSid, "TimeOut"), "30");
    EXPECT_EQ(Value(kDaveSid, "LogFile"), "0");
    EXPECT_EQ(Value(".Default", "TimeOut"), "15");
    // With "-" the export goes to the command's output and no file is written.
    const app::ScriptResult exported = Run(kDave, {"/export", "-"});
    EXPECT_NE(exported.out.find("[" + kDaveSid +
                                "]\r\nTimeOut=30\r\nPowerMode=0\r\nLogFile=0\r\nText=This "
                                "computer is locked.\r\nText=\r\nText=Bye\r\nProfileName=" +
                                kDaveSid + "\r\n"),
              std::string::npos)
        << exported.out;
    EXPECT_EQ(Value(kDaveSid, "TimeLimit"), "") << "the hours stay on .Default's";
}

// Changed hours are kept with the zone they were saved in, as the window keeps them; hours
// read back unchanged write nothing.
TEST_P(ScriptedConfig, ChangedHoursAreKeptWithTheZoneTheyWereSavedIn)
{
    app::ScriptEnvironment env = Env(kDave);
    // Env leaves the zone unset, so this test keeps one environment and hands it to RunScript
    // itself instead of calling Run.
    env.zoneBias = [] { return -60; };
    ASSERT_EQ(app::RunScript(app::ScriptCommandOf({"/export", "out.ini"}), env).exitCode, app::kExitDone);
    const std::string before = files_.Content(kFile);
    ASSERT_EQ(app::RunScript(app::ScriptCommandOf({"/import", "out.ini"}), env).exitCode, app::kExitDone);
    EXPECT_EQ(files_.Content(kFile), before);
    // The import named the same bounds the file already had, so no zone may be noted beside them.
    EXPECT_EQ(Value(kAliceSid, "HoursZoneBias"), "");

    // Moving the end from 0.75 to 0.5, from 18:00 to noon, is a real change, and it brings the
    // zone into the file.
    const app::ScriptResult result =
        app::RunScript(app::ScriptCommandOf({"/set", kAliceSid, "RightTimeBound", "0.5"}), env);
    ASSERT_EQ(result.exitCode, app::kExitDone) << result.err;
    EXPECT_EQ(Value(kAliceSid, "RightTimeBound"), "0.5");
    EXPECT_EQ(Value(kAliceSid, "HoursZoneBias"), "-60");
}

TEST_P(ScriptedConfig, StatusSaysLockProfileHoursAndService)
{
    app::ScriptResult result = Run(kAlice, {"/status"});
    EXPECT_EQ(result.exitCode, app::kExitDone);
    const bool service = GetParam() == Writer::Service;
    // Hours 06:00 to 18:00 at noon: six hours left.
    EXPECT_EQ(result.out, std::string("lock: ") + (service ? "locked" : "unlocked") + "\r\nprofile: alice, " +
                              kAliceSid +
                              "\r\nhours left: 6:00\r\nservice: " + (service ? "running" : "not installed") + "\r\n");

    // Dave falls back on .Default, which sets no bounds, so there is no time left to count.
    result = Run(kDave, {"/status"});
    EXPECT_NE(result.out.find("profile: dave, " + kDaveSid + " (on .Default's options)\r\nhours left: none\r\n"),
              std::string::npos)
        << result.out;
}

TEST(ScriptedConfigService, AServiceThatDoesNotAnswerFailsAndStatusSaysSo)
{
    test_support::MemoryFiles files;
    app::ScriptEnvironment env;
    env.files = files;
    env.caller = kAlice;
    // The return type has to be written out: the body only throws, so it would be deduced as void,
    // which does not fit a function that returns a string.
    env.sendToService = [](const std::string&) -> std::string {
        throw std::runtime_error("The Vardex service does not answer: nothing was saved.");
    };
    // Asked by status once the service has failed to answer: the lock is still known from here,
    // while the hours are reported as unknown.
    env.lockRuns = [] { return true; };
    const app::ScriptResult set = app::RunScript(app::ScriptCommandOf({"/set", kAliceSid, "TimeOut", "30"}), env);
    EXPECT_EQ(set.exitCode, app::kExitFailed);
    EXPECT_EQ(set.err, "vardex.exe: The Vardex service does not answer: nothing was saved.\r\n");
    const app::ScriptResult status = app::RunScript(app::ScriptCommandOf({"/status"}), env);
    // A silent service is something status reports and not a failure of the command, unlike the
    // change above, which could not be saved.
    EXPECT_EQ(status.exitCode, app::kExitDone);
    EXPECT_EQ(status.out,
              "lock: locked\r\nprofile: alice, " + kAliceSid + "\r\nhours left: unknown\r\nservice: not answering\r\n");
}

}  // namespace
