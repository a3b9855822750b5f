// Machine policies read from the registry over the settings file, and the Group Policy
// templates held to the same value names and ranges.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "config/policy_values.h"
#include "lock/guess_throttle.h"
#include "store/memory_file.h"
#include "store/password_store.h"
#include "store/settings_file.h"
#include "tests/support/memory_registry.h"
#include "tests/support/temp_dir.h"

namespace {

using config::PolicyReading;
using platform::RootKey;
using State = PolicyReading::State;

// A std::string so that the subkeys below can be appended. These constants are also used to
// initialise kBadCases further down, so they have to stay above it.
const std::string kKey = config::kPolicyKey;
const std::string kHours = kKey + "\\WorkingHours";
const std::string kPasswords = kKey + "\\Passwords";
const std::string kScrollText = kKey + "\\ScrollText";
// The SID of a single account. The fixture gives it a section in the settings file.
const std::string kAlice = "S-1-5-21-1004336348-1177238915-682003330-1001";
// The SID of the built-in Users group. The fixture writes no section for it, so whatever Effective
// returns for it beyond an empty string comes from the policy.
const std::string kUsers = "S-1-5-32-545";

// Made once, at the first call, and then reused. HashPassword takes a new salt each time, so a
// second hash of the same password would have another text and the comparisons with Hash() would
// fail. One round keeps it cheap.
const std::string& Hash()
{
    static const std::string hash = store::HashPassword("from the domain", 1);
    return hash;
}

// A settings file whose every key the policies can set holds a value of its own.
class PolicyOverFile : public ::testing::Test {
protected:
    // file_ is built on memory_, so the settings live in memory and no test touches a file on
    // disk.
    PolicyOverFile() : memory_("Vardex.dat", ""), file_("Vardex.dat", store::Scrambling::Plain, memory_)
    {
        file_.WriteString("", "HotKey", "16576");
        file_.WriteString("", "Admin", "S-1-5-21-1-2-3-500");
        // The default section and the account's own one get the same values, apart from LockPwd:
        // each is hashed separately and has its own salt.
        for (const std::string& section : {std::string(".Default"), kAlice}) {
            file_.WriteString(section, "LockPwd", store::HashPassword("local", 1));
            file_.WriteString(section, "LeftTimeBound", "0.25");
            file_.WriteString(section, "RightTimeBound", "0.75");
            file_.WriteString(section, "TimeLimit", "0");
            file_.WriteString(section, "WeekHours", ";;;;;-;-");
            file_.WriteString(section, "HoursZoneBias", "-60");
            file_.WriteString(section, "StartUp", "0");
            file_.WriteString(section, "LockStyle", "0");
            file_.WriteString(section, "TimeOut", "300");
            file_.WriteString(section, "LogFile", "0");
            file_.WriteStrings(section, "Text", {"the file's line"});
        }
    }

    // Reads the registry anew at each call. A PolicyReading is a snapshot, so a test that changes
    // the registry has to call this again to see the effect.
    PolicyReading Read() { return config::ReadPolicy(registry_.Factory()); }
    // The value the program would work with: the overlay's if the policy sets this key for this
    // section, otherwise the file's.
    std::string Effective(const PolicyReading& policy, const std::string& section, const std::string& key)
    {
        return config::EffectiveString(policy.overlay, file_, section, key);
    }
    // Goes past the overlay to the file itself. Comparing Effective with this shows that the
    // policy left a key alone.
    std::string FileValue(const std::string& section, const std::string& key)
    {
        std::string value;
        file_.ReadString(section, key, value);
        return value;
    }

    // Holds the keys for the whole test. The objects made by Factory and NewObject work on this
    // one content, so what one writes the next reading sees.
    MemoryRegistry registry_;
    // Must be declared before file_: members are built in the order of their declaration, and
    // file_ takes this one in its constructor.
    store::MemoryFile memory_;
    store::SettingsFile file_;
};

TEST_F(PolicyOverFile, NoKeyOrAnEmptyOneIsNotSet)
{
    EXPECT_EQ(Read().state, State::NotSet);
    // Subkeys without values must count the same as no policy at all, since they can be left over
    // after a policy is removed.
    registry_.AddKey(RootKey::LocalMachine, kHours);
    registry_.AddKey(RootKey::LocalMachine, kScrollText);
    const PolicyReading reading = Read();
    EXPECT_EQ(reading.state, State::NotSet);
    EXPECT_EQ(Effective(reading, "", "HotKey"), "16576");
    // Each key opened for reading has been closed again.
    EXPECT_EQ(registry_.OpenKeyCount(), 0);
}

// The policy's value under its own name, and the file's key it stands for in a section.
struct ScalarCase {
    const char* valueName;
    std::int32_t number;  // for a REG_DWORD
    // Empty for the global section, ".Default", or "alice", which the test replaces with the SID
    // in kAlice.
    const char* section;
    const char* key;
    // The number as decimal text, because the overlay answers in the form the settings file uses.
    const char* expected;
};

TEST_F(PolicyOverFile, EachNumberWinsOverTheFileInEverySection)
{
    const ScalarCase cases[] = {
        {"HotKey", 32833, "", "HotKey", "32833"},     {"StartUp", 1, ".Default", "StartUp", "1"},
        {"StartUp", 1, "alice", "StartUp", "1"},      {"LockStyle", 1, ".Default", "LockStyle", "1"},
        {"TimeOut", 15, ".Default", "TimeOut", "15"}, {"TimeOut", 65535, "alice", "TimeOut", "65535"},
        {"LogFile", 1, "alice", "LogFile", "1"},      {"HotKey", 0, "", "HotKey", "0"},
    };
    for (const ScalarCase& c : cases) {
        SCOPED_TRACE(c.valueName + std::string(" ") + std::to_string(c.number));
        // A registry for each case, so that a value from an earlier case cannot supply the answer.
        // The fixture's file is shared, as the cases do not write to it.
        MemoryRegistry fresh;
        fresh.SetInteger(RootKey::LocalMachine, kKey, c.valueName, c.number);
        const PolicyReading reading = config::ReadPolicy(fresh.Factory());
        ASSERT_EQ(reading.state, State::Set) << reading.problem;
        // The conditional mixes a std::string and a const char*, and the result is a std::string.
        const std::string section = c.section == std::string("alice") ? kAlice : c.section;
        EXPECT_EQ(config::EffectiveString(reading.overlay, file_, section, c.key), c.expected);
        // Without this a case could pass although the overlay did nothing. HotKey 0, for example,
        // proves that zero is a value being set, because the file has 16576.
        EXPECT_NE(FileValue(section, c.key), c.expected) << "the case must differ from the file";
        // The global section's keys are not every account's, nor the other way round.
        const std::string other = section.empty() ? ".Default" : "";
        // HotKey belongs to the global section, so asking for it in ".Default" must give what the
        // file has there. The account keys are asked for in the global section in the same way.
        EXPECT_EQ(config::EffectiveString(reading.overlay, file_, other, c.key), FileValue(other, c.key));
    }
}

TEST_F(PolicyOverFile, AdministratorIsASidOfAnAccountOrAGroup)
{
    for (const std::string& sid : {kAlice, std::string("S-1-5-32-544")}) {
        // The second round overwrites the value of the first, so each reading sees one SID.
        registry_.SetString(RootKey::LocalMachine, kKey, "Admin", sid);
        const PolicyReading reading = Read();
        ASSERT_EQ(reading.state, State::Set) << reading.problem;
        EXPECT_EQ(Effective(reading, "", "Admin"), sid);
    }
}

TEST_F(PolicyOverFile, WorkingHoursAndPasswordsPerSid)
{
    // The times become fractions of a day with 15 digits: 08:30 is 8.5 / 24 = 0.354166666666667
    // and 17:00 is 17 / 24 = 0.708333333333333.
    registry_.SetString(RootKey::LocalMachine, kHours, kAlice, "08:30-17:00");
    registry_.SetString(RootKey::LocalMachine, kHours, kUsers, "off");
    registry_.SetString(RootKey::LocalMachine, kPasswords, kAlice, Hash());
    const PolicyReading reading = Read();
    ASSERT_EQ(reading.state, State::Set) << reading.problem;

    // The policy's one window, every day, in the PC's own zone: the file's days and zone go.
    const std::map<std::string, std::string> alice = {{"LeftTimeBound", "0.354166666666667"},
                                                      {"RightTimeBound", "0.708333333333333"},
                                                      {"TimeLimit", "1"},
                                                      {"WeekHours", ""},
                                                      {"HoursZoneBias", ""},
                                                      {"LockPwd", Hash()}};
    for (const auto& [key, value] : alice)
        EXPECT_EQ(Effective(reading, kAlice, key), value) << key;
    // "off" is a setting of its own: it gives an explicit "0" with no bounds. The file has no
    // section for this SID, so the "0" can only come from the policy.
    EXPECT_EQ(Effective(reading, kUsers, "TimeLimit"), "0");
    EXPECT_EQ(Effective(reading, kUsers, "LeftTimeBound"), "");
    // An account the lists do not name keeps its file.
    for (const char* key : {"LeftTimeBound", "TimeLimit", "WeekHours", "LockPwd"})
        EXPECT_EQ(Effective(reading, ".Default", key), FileValue(".Default", key)) << key;
}

TEST_F(PolicyOverFile, ScrollTextLinesInTheirNumbersOrder)
{
    // Written out of order on purpose: the lines must come sorted by the number in the value's
    // name, not in the order they were stored. The empty third value is a line too and must not be
    // dropped.
    registry_.SetString(RootKey::LocalMachine, kScrollText, "2", "second");
    registry_.SetString(RootKey::LocalMachine, kScrollText, "1", "first");
    registry_.SetString(RootKey::LocalMachine, kScrollText, "3", "");
    const PolicyReading reading = Read();
    ASSERT_EQ(reading.state, State::Set) << reading.problem;
    const std::vector<std::string> lines = {"first", "second", ""};
    EXPECT_EQ(config::EffectiveLines(reading.overlay, file_, kAlice, "Text"), lines);
    // The text is not tied to an account, so the default section gets the same lines in place of
    // the file's.
    EXPECT_EQ(config::EffectiveLines(reading.overlay, file_, ".Default", "Text"), lines);
}

TEST_F(PolicyOverFile, GuessingLimitsReplaceTheLocksConstants)
{
    // With none of the three limits in the registry, the overlay holds no guessing limits at all.
    EXPECT_FALSE(Read().overlay.guessing);
    registry_.SetInteger(RootKey::LocalMachine, kKey, "GuessFreeTries", 3);
    PolicyReading reading = Read();
    ASSERT_TRUE(reading.overlay.guessing);
    EXPECT_EQ(reading.overlay.guessing->freeTries, 3u);
    // One limit set is enough to fill the whole group; the other two then keep the lock's
    // constants.
    EXPECT_EQ(reading.overlay.guessing->firstWaitMs, lock::kFirstWaitMs);
    EXPECT_EQ(reading.overlay.guessing->longestWaitMs, lock::kLongestWaitMs);

    // The registry holds seconds and the overlay milliseconds: 60 becomes 60000. A longest wait
    // equal to the first is allowed; kBadCases has the one where it is shorter.
    registry_.SetInteger(RootKey::LocalMachine, kKey, "GuessFirstWait", 60);
    registry_.SetInteger(RootKey::LocalMachine, kKey, "GuessLongestWait", 60);
    reading = Read();
    ASSERT_EQ(reading.state, State::Set) << reading.problem;
    EXPECT_EQ(reading.overlay.guessing->firstWaitMs, 60000u);
    EXPECT_EQ(reading.overlay.guessing->longestWaitMs, 60000u);
}

// One bad value among good ones: nothing of the policy applies, and the problem names it.
struct BadCase {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture. They use the constants
    // and Hash() at namespace scope instead.
    void (*set)(MemoryRegistry&);
    // A piece of text to look for: the value's name where that is enough to find it, or in some
    // cases the rejected text itself, such as "08:60".
    const char* named;  // in the problem
};

// Writes a number directly under the policy's main key, where the scalar values are.
void Dword(MemoryRegistry& r, const char* name, std::int32_t n) { r.SetInteger(RootKey::LocalMachine, kKey, name, n); }

// The numbers sit just outside their ranges: 14 and 65536 for TimeOut, where 15 and 65535 are
// accepted in EachNumberWinsOverTheFileInEverySection. Entries with kAlice.c_str() point into that
// string, which is initialised earlier in this file and does not change. The lambdas themselves
// run later, when the test calls them.
const BadCase kBadCases[] = {
    {"hot key above 65535", [](MemoryRegistry& r) { Dword(r, "HotKey", 65536); }, "HotKey"},
    {"hot key negative", [](MemoryRegistry& r) { Dword(r, "HotKey", -1); }, "HotKey"},
    {"start-up 2", [](MemoryRegistry& r) { Dword(r, "StartUp", 2); }, "StartUp"},
    {"lock style 2", [](MemoryRegistry& r) { Dword(r, "LockStyle", 2); }, "LockStyle"},
    {"time-out 14", [](MemoryRegistry& r) { Dword(r, "TimeOut", 14); }, "TimeOut"},
    {"time-out 65536", [](MemoryRegistry& r) { Dword(r, "TimeOut", 65536); }, "TimeOut"},
    {"log file -1", [](MemoryRegistry& r) { Dword(r, "LogFile", -1); }, "LogFile"},
    {"no free tries", [](MemoryRegistry& r) { Dword(r, "GuessFreeTries", 0); }, "GuessFreeTries"},
    {"first wait over an hour", [](MemoryRegistry& r) { Dword(r, "GuessFirstWait", 3601); }, "GuessFirstWait"},
    {"longest wait over a day", [](MemoryRegistry& r) { Dword(r, "GuessLongestWait", 86401); }, "GuessLongestWait"},
    {"longest wait below the first",
     [](MemoryRegistry& r) {
         // Each of the two numbers would be accepted alone; together the longest wait of 60 is
         // below the first wait of 120. The problem must name the longest.
         Dword(r, "GuessFirstWait", 120);
         Dword(r, "GuessLongestWait", 60);
     },
     "GuessLongestWait"},
    {"time-out as text", [](MemoryRegistry& r) { r.SetString(RootKey::LocalMachine, kKey, "TimeOut", "300"); },
     "TimeOut"},
    {"administrator by name",
     [](MemoryRegistry& r) { r.SetString(RootKey::LocalMachine, kKey, "Admin", "CORP\\it-admin"); }, "Admin"},
    {"administrator empty", [](MemoryRegistry& r) { r.SetString(RootKey::LocalMachine, kKey, "Admin", ""); }, "Admin"},
    {"administrator as a number", [](MemoryRegistry& r) { Dword(r, "Admin", 500); }, "Admin"},
    {"hours named by an account name",
     [](MemoryRegistry& r) { r.SetString(RootKey::LocalMachine, kHours, "alice", "08:00-17:00"); }, "alice"},
    {"hours without a stop", [](MemoryRegistry& r) { r.SetString(RootKey::LocalMachine, kHours, kAlice, "08:00"); },
     "08:00"},
    {"hours past midnight's end",
     [](MemoryRegistry& r) { r.SetString(RootKey::LocalMachine, kHours, kAlice, "08:00-24:00"); }, "24:00"},
    {"hours with one digit",
     [](MemoryRegistry& r) { r.SetString(RootKey::LocalMachine, kHours, kAlice, "8:00-17:00"); }, kAlice.c_str()},
    {"hours minutes 60", [](MemoryRegistry& r) { r.SetString(RootKey::LocalMachine, kHours, kAlice, "08:60-17:00"); },
     "08:60"},
    {"hours as a number", [](MemoryRegistry& r) { r.SetInteger(RootKey::LocalMachine, kHours, kAlice, 8); },
     kAlice.c_str()},
    {"password in plain text",
     [](MemoryRegistry& r) { r.SetString(RootKey::LocalMachine, kPasswords, kAlice, "hunter2"); }, kAlice.c_str()},
    {"password hash cut short",
     [](MemoryRegistry& r) {
         // Two digits less are one byte less. The text still begins like a hash, so checking the
         // start alone would let it through; it has to be parsed as a whole.
         r.SetString(RootKey::LocalMachine, kPasswords, kAlice, Hash().substr(0, Hash().size() - 2));
     },
     kAlice.c_str()},
    {"no password", [](MemoryRegistry& r) { r.SetString(RootKey::LocalMachine, kPasswords, kAlice, ""); },
     kAlice.c_str()},
    {"scroll text not numbered",
     [](MemoryRegistry& r) { r.SetString(RootKey::LocalMachine, kScrollText, "Line1", "x"); }, "Line1"},
    {"scroll text with a gap",
     [](MemoryRegistry& r) {
         // Number 2 is missing, and the problem names 3, the first value that does not continue
         // the count.
         r.SetString(RootKey::LocalMachine, kScrollText, "1", "x");
         r.SetString(RootKey::LocalMachine, kScrollText, "3", "y");
     },
     "3"},
    {"scroll text numbered from 0",
     [](MemoryRegistry& r) { r.SetString(RootKey::LocalMachine, kScrollText, "0", "x"); }, "0"},
    {"scroll text with a control character",
     [](MemoryRegistry& r) { r.SetString(RootKey::LocalMachine, kScrollText, "1", "a\x03z"); }, "ScrollText"},
};

TEST_F(PolicyOverFile, AnyBadValueRefusesTheWholePolicy)
{
    for (const BadCase& c : kBadCases) {
        SCOPED_TRACE(c.what);
        MemoryRegistry fresh;
        // Good values beside the bad one, each in a place of its own.
        fresh.SetInteger(RootKey::LocalMachine, kKey, "LogFile", 1);
        fresh.SetString(RootKey::LocalMachine, kHours, kUsers, "09:00-12:00");
        // Runs after the good values, so a case may replace one of them: the LogFile case puts -1
        // over the 1 written above.
        c.set(fresh);
        const PolicyReading reading = config::ReadPolicy(fresh.Factory());
        EXPECT_EQ(reading.state, State::Refused);
        EXPECT_NE(reading.problem.find(c.named), std::string::npos) << reading.problem;
        // The "0" is the file's. Had the good values been applied in spite of the bad one, this
        // would be "1".
        EXPECT_EQ(config::EffectiveString(reading.overlay, file_, kAlice, "LogFile"), "0");
        // The hours 09:00-12:00 would have set this to "1". The file has no section for kUsers, so
        // an empty answer shows that nothing came through.
        EXPECT_EQ(config::EffectiveString(reading.overlay, file_, kUsers, "TimeLimit"), "");
        // Giving up half way must not leave a key open either.
        EXPECT_EQ(fresh.OpenKeyCount(), 0);
    }
}

TEST_F(PolicyOverFile, RemovingAPolicyReturnsToTheFile)
{
    // One value in each of three places, the main key and two subkeys, so that they can be taken
    // away one after the other.
    registry_.SetInteger(RootKey::LocalMachine, kKey, "TimeOut", 20);
    registry_.SetString(RootKey::LocalMachine, kPasswords, kAlice, Hash());
    registry_.SetString(RootKey::LocalMachine, kScrollText, "1", "policy");
    PolicyReading reading = Read();
    ASSERT_EQ(reading.state, State::Set) << reading.problem;
    EXPECT_EQ(Effective(reading, kAlice, "TimeOut"), "20");

    // As Group Policy leaves it after "Not configured": the values gone, the keys perhaps kept.
    auto registry = registry_.NewObject();
    // The root has to be chosen before OpenKey, because the path is looked up beneath it.
    // DeleteValue then works on the key that is open.
    registry->SetRootKey(RootKey::LocalMachine);
    ASSERT_TRUE(registry->OpenKey(kKey, platform::KeyOpening::Existing));
    ASSERT_TRUE(registry->DeleteValue("TimeOut"));
    reading = Read();
    // Still set, because the password and the scroll text remain. The removed TimeOut alone goes
    // back to the file's 300.
    ASSERT_EQ(reading.state, State::Set);
    EXPECT_EQ(Effective(reading, kAlice, "TimeOut"), "300");
    EXPECT_EQ(Effective(reading, kAlice, "LockPwd"), Hash());

    // The subkeys are named by their full path from the root, as when they were written, although
    // the main key is open.
    ASSERT_TRUE(registry->DeleteKey(kPasswords));
    ASSERT_TRUE(registry->DeleteKey(kScrollText));
    registry->CloseKey();
    reading = Read();
    // The main key has not been deleted here, but no values are left in or below it, which is
    // again the state without a policy.
    EXPECT_EQ(reading.state, State::NotSet);
    EXPECT_EQ(Effective(reading, kAlice, "LockPwd"), FileValue(kAlice, "LockPwd"));
    EXPECT_EQ(config::EffectiveLines(reading.overlay, file_, kAlice, "Text"),
              std::vector<std::string>{"the file's line"});
}

// ---- The templates, as committed

const std::string kTemplates = VARDEX_POLICY_DIR;

// The whole file as one string, since the patterns below match across line breaks.
std::string Text(const std::string& path)
{
    const auto bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Collects the name="value" pairs of a tag. An attribute that is not there has no entry, which
// callers test with count; reading it with [] gives an empty string.
std::map<std::string, std::string> Attributes(const std::string& tag)
{
    // The delimiter "re" is needed because the pattern itself contains a closing parenthesis
    // followed by a quote, which would end a plain raw string. Static, so it is compiled once.
    static const std::regex attribute(R"re(([A-Za-z]+)="([^"]*)")re");
    std::map<std::string, std::string> found;
    for (std::sregex_iterator it(tag.begin(), tag.end(), attribute), end; it != end; ++it)
        found[(*it)[1]] = (*it)[2];
    return found;
}

// Returns one string for each match, in the order of the text and with repeats: the whole match
// for group 0, the first bracketed part for group 1. The iterator refers to text and pattern
// without copying them; temporaries passed as arguments live until the call is over, which is long
// enough.
std::vector<std::string> Matches(const std::string& text, const std::regex& pattern, int group = 0)
{
    std::vector<std::string> found;
    for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
        found.push_back((*it)[group]);
    return found;
}

TEST(PolicyTemplates, EveryReferenceResolvesInTheLanguageFile)
{
    const std::string admx = Text(kTemplates + "/vardex.admx");
    const std::string adml = Text(kTemplates + "/en-US/vardex.adml");
    // Kept as a list beside the set made from it below: the set answers lookups, and the
    // difference in size gives away a repeated id.
    const auto strings = Matches(adml, std::regex(R"re(<string id="([^"]+)")re"), 1);
    const auto presentations = Matches(adml, std::regex(R"re(<presentation id="([^"]+)")re"), 1);
    const std::set<std::string> stringIds(strings.begin(), strings.end());
    const std::set<std::string> presentationIds(presentations.begin(), presentations.end());

    const auto usedStrings = Matches(admx, std::regex(R"re(\$\(string\.([^)]+)\))re"), 1);
    const auto usedPresentations = Matches(admx, std::regex(R"re(\$\(presentation\.([^)]+)\))re"), 1);
    // An empty list would let the loops below pass without checking anything, for instance if the
    // pattern no longer fitted the templates.
    ASSERT_FALSE(usedStrings.empty());
    ASSERT_FALSE(usedPresentations.empty());
    for (const std::string& id : usedStrings)
        EXPECT_EQ(stringIds.count(id), 1u) << "$(string." << id << ")";
    for (const std::string& id : usedPresentations)
        EXPECT_EQ(presentationIds.count(id), 1u) << "$(presentation." << id << ")";
    EXPECT_EQ(strings.size(), stringIds.size()) << "a string id twice";

    // Each control of a presentation stands for an element the templates define.
    const auto elementIds =
        Matches(admx, std::regex(R"re(<(?:text|decimal|enum|list|boolean|multiText) id="([^"]+)")re"), 1);
    const std::set<std::string> elements(elementIds.begin(), elementIds.end());
    for (const std::string& ref : Matches(adml, std::regex(R"re(refId="([^"]+)")re"), 1))
        EXPECT_EQ(elements.count(ref), 1u) << "refId " << ref;
}

TEST(PolicyTemplates, EveryPolicyWritesTheValuesTheCodeReads)
{
    const std::string admx = Text(kTemplates + "/vardex.admx");
    // Pairs of registry key and value name. A list has no fixed value names, so it is entered with
    // an empty one.
    std::set<std::pair<std::string, std::string>> written;
    std::map<std::string, std::pair<std::string, std::string>> ranges;  // by value name
    // [\s\S] is used because a dot does not match a line break here. The lazy *? ends the match at
    // the nearest closing tag; a greedy one would take everything up to the last policy as a
    // single block.
    const std::regex policyBlock(R"re(<policy ([^>]*)>([\s\S]*?)</policy>)re");
    // Elements have an id; the values inside enabledValue or an enum's items have none.
    const std::regex element(R"re(<(text|decimal|enum|list|boolean|multiText) (id="[^>]*?)/?>)re");
    int policies = 0;
    for (std::sregex_iterator it(admx.begin(), admx.end(), policyBlock), end; it != end; ++it) {
        ++policies;
        // Not const, because looking up a missing attribute with [] adds an empty entry.
        auto policy = Attributes((*it)[1]);
        // A named copy, since the element iterator below refers to this string for the whole inner
        // loop.
        const std::string body = (*it)[2];
        SCOPED_TRACE(policy["name"]);
        // Machine policies are written below HKEY_LOCAL_MACHINE, the root from which the tests
        // above have their policies read.
        EXPECT_EQ(policy["class"], "Machine");
        EXPECT_NE(body.find(R"(<parentCategory ref="Vardex" />)"), std::string::npos);
        EXPECT_NE(body.find(R"(<supportedOn ref="SUPPORTED_Windows7" />)"), std::string::npos);
        // A policy can write a value of its own besides those of its elements. One without the
        // attribute adds nothing here.
        if (policy.count("valueName"))
            written.insert({policy["key"], policy["valueName"]});
        for (std::sregex_iterator e(body.begin(), body.end(), element); e != end; ++e) {
            auto attributes = Attributes((*e)[2]);
            // An element may name its own key; without one it writes to the key of its policy.
            const std::string key = attributes.count("key") ? attributes["key"] : policy["key"];
            const bool list = (*e)[1] == "list";
            // For a list the value names are typed in by whoever edits the policy, here SIDs or
            // line numbers, so there is none to compare.
            written.insert({key, list ? "" : attributes["valueName"]});
            if ((*e)[1] == "decimal")
                ranges[attributes["valueName"]] = {attributes["minValue"], attributes["maxValue"]};
        }
    }
    EXPECT_GT(policies, 0);

    std::set<std::pair<std::string, std::string>> read;
    // Holds pointers, so the container that PolicyValues returns has to outlive this loop. Lists
    // share the empty name and replace each other here, which does not matter: the lookups below
    // use the names of decimal elements.
    std::map<std::string, const config::PolicyValue*> byName;
    for (const config::PolicyValue& value : config::PolicyValues()) {
        read.insert({value.key, value.valueName});
        byName[value.valueName] = &value;
    }
    // Equality checks both directions: a value the templates write but the code does not read
    // fails, and so does one the code reads but no template offers.
    EXPECT_EQ(written, read);

    // A number the editor lets through, the code takes.
    EXPECT_FALSE(ranges.empty());
    for (const auto& [name, range] : ranges) {
        // For an unknown name [] adds a null pointer, which the next line catches before it is
        // used.
        const config::PolicyValue* value = byName[name];
        ASSERT_NE(value, nullptr) << name;
        EXPECT_EQ(value->form, config::PolicyForm::Number) << name;
        // Compared as text, so a missing minValue or maxValue shows up as an empty string and
        // fails instead of passing for 0.
        EXPECT_EQ(range, std::make_pair(std::to_string(value->low), std::to_string(value->high))) << name;
    }
}

}  // namespace
