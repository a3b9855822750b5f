// The settings model over the in-memory registry and file system.
#include "config/settings_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "config/time_of_day.h"
#include "config/working_hours.h"
#include "lock/lock_state.h"
#include "service/password_guard.h"
#include "service/settings_service.h"
#include "store/convert.h"
#include "store/line_codec.h"
#include "store/password_store.h"
#include "store/settings_file.h"
#include "tests/support/memory_files.h"
#include "tests/support/memory_registry.h"

namespace {

using config::PasswordButton;
using config::TimeOfDay;
using platform::RootKey;
using Lines = std::vector<std::string>;

// Stored compares its path with this constant to choose the scrambled form. Any other path is read
// as plain text, so the spelling used here has to be the one given to the model as its settings
// file name.
const std::string kFile = "C:\\Vardex\\Vardex.dat";
const std::string kBoot = "c:\\msdos.sys";
// Writing the boot file goes through this temporary name first. One test makes its creation fail
// to stop a save midway, and another checks that it is not left behind.
const std::string kBootTemp = "c:\\msdos.$$$";
const char kLogon[] = "Network\\Logon";
const char kProfileList[] = "Software\\Microsoft\\Windows\\CurrentVersion\\ProfileList";
// Cheap enough for the sanitizer build; the cost does not change what is tested.
constexpr unsigned kFast = 3;

// List blocks: "Key=" + code 3 opens one, a line of code 4 alone ends it.
const std::string kList = "\x03";
const std::string kEnd = "\x04";

// A settings file by section: each section's lines are "Key=value" or list block lines.
struct Section {
    // The name goes between brackets as it stands, so an empty name writes the header "[]". That
    // is the global section, which holds HotKey and Admin.
    std::string name;
    Lines lines;
};
using Ini = std::vector<Section>;

// Options of a profile section other than the password and the time restriction.
const Lines kOwnOptions = {"TimeOut=30", "PowerMode=1",   "LockStyle=1", "ShutDown=1", "StartUp=0",
                           "LogFile=1",  "Text=" + kList, "own text",    kEnd};
// Each option here differs from its counterpart in kOwnOptions (600 against 30, 3 against 1, two
// text lines against one), so a load that took even a single option from the wrong section shows
// up in the comparison.
const Lines kDefaultOptions = {"TimeOut=600", "PowerMode=3",   "LockStyle=0",  "ShutDown=0",  "StartUp=1",
                               "LogFile=0",   "Text=" + kList, "default text", "second line", kEnd};

// Takes its first list by value, so the shared constants stay as they are. The lines of a come
// first, which matters because the file reader takes the first line of a key that occurs twice.
Lines Join(Lines a, const Lines& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// What the General tab shows, in the order of kOwnOptions.
struct Options {
    // Kept as text because the record holds the field as the user typed it. It becomes a number,
    // held to its range, only at the save.
    std::string timeOut;
    int powerMode;
    int lockStyle;
    bool shutDown;
    bool startUp;
    bool logFile;
    Lines text;
    // Compares member by member so that a whole set of options can be given to EXPECT_EQ at once.
    // A member added to the struct has to be added here too, or a difference in it goes unnoticed.
    bool operator==(const Options& o) const
    {
        return timeOut == o.timeOut && powerMode == o.powerMode && lockStyle == o.lockStyle && shutDown == o.shutDown &&
               startUp == o.startUp && logFile == o.logFile && text == o.text;
    }
};
// The parsed counterpart of kOwnOptions, as kDefault is of kDefaultOptions. Change a line there
// and the value here has to follow, by position: timeout, power mode, lock style, then the three
// flags and the text.
const Options kOwn = {"30", 1, 1, true, false, true, {"own text"}};
const Options kDefault = {"600", 3, 0, false, true, false, {"default text", "second line"}};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Options. The text is printed as a line count only: two sets that differ just in the wording of
// their lines look alike in a failure message.
void PrintTo(const Options& o, std::ostream* out)
{
    *out << "{" << o.timeOut << " " << o.powerMode << " " << o.lockStyle << " " << o.shutDown << o.startUp << o.logFile
         << " " << o.text.size() << " lines}";
}

// Gives each test a model whose surroundings are all in memory: settings and boot file in files,
// the registry in reg, and the window's reactions as strings in events. A test usually writes a
// file with Given, calls Load, edits the record through R() as the controls would, calls Save, and
// then reads the file back with Stored, past the model. The order of entries in events is part of
// what the tests check.
class SettingsModelTest : public ::testing::Test {
protected:
    // Fills the environment with a user whose profile and user name are both "alice". The hooks
    // capture this fixture and append to events, so a test that cares only about later events
    // clears the list after its first load.
    SettingsModelTest()
    {
        env.settingsFileName = kFile;
        env.currentProfile = "alice";
        env.currentUserName = "alice";
        env.newRegistry = reg.Factory();
        env.files = files;
        env.passwordIterations = kFast;
        // Reads the hot key from the record at the moment of the call, so the event also shows
        // that the record already held the new value when the registration was asked for. It goes
        // through model_, which therefore has to exist by then.
        env.registerHotKey = [this] { events.push_back("hotkey " + std::to_string(model_->Record().hotKey)); };
        env.updateStatusBar = [this] { events.push_back("status bar"); };
        // Records both values as they arrive, before they are overwritten, so a test can see what
        // the dialog's fields start with. With no typed pair it returns false and leaves the
        // values alone, which stands for a cancelled dialog.
        env.newPasswordPrompt = [this](const std::string& caption, const std::string& prompt1,
                                       const std::string& prompt2, std::string& value1, std::string& value2) {
            events.push_back("prompt " + caption + "|" + prompt1 + "|" + prompt2 + "|" + value1 + "|" + value2);
            if (!typed)
                return false;
            value1 = typed->first;
            value2 = typed->second;
            return true;
        };
        // The flags are recorded as a decimal number, so the warning box is expected to end in
        // "|48".
        env.messageBox = [this](const std::string& text, const std::string& caption, unsigned flags) {
            events.push_back("box " + text + "|" + caption + "|" + std::to_string(flags));
        };
    }

    // The model is made on first use, so a test may change env before.
    config::SettingsModel& Model()
    {
        if (!model_)
            model_.emplace(env, lockState);
        return *model_;
    }
    // A new model from env as it is now.
    config::SettingsModel& Fresh()
    {
        // Without the reset, Model() would hand back the model already made and nothing would be
        // read anew. The old record goes with the old model, so a reference taken from R() before
        // this call must not be used after it; tests that compare across it copy the record first.
        model_.reset();
        return Model();
    }
    // Makes the model if there is none yet, so a test can put values into the record before the
    // first load and see whether the load replaces or keeps them.
    config::Settings& R() { return Model().Record(); }
    void Load() { Model().ReloadSettings(); }
    void Save() { Model().SaveSettings(); }

    // Replaces the whole settings file. Lines are written as given, one by one, with no check for
    // "=", repeated keys or unclosed list blocks, which lets tests build damaged files. Given({})
    // still creates a file, an empty one; that differs from no file at all, which makes a load
    // throw.
    void Given(const Ini& ini)
    {
        std::string content;
        for (const Section& section : ini) {
            store::AppendLine(content, "[" + section.name + "]", store::Scrambling::Scrambled);
            for (const std::string& line : section.lines)
                store::AppendLine(content, line, store::Scrambling::Scrambled);
        }
        files.Put(kFile, content);
    }
    // The boot file is plain text, unlike the settings file. The attributes are a parameter
    // because a save has to get past a read-only or hidden file and put the same attributes back.
    void GivenBoot(const Lines& lines, std::uint32_t attributes = test_support::kAttrArchive)
    {
        std::string content;
        for (const std::string& line : lines)
            store::AppendLine(content, line, store::Scrambling::Plain);
        files.Put(kBoot, content, attributes);
    }
    // Two things make a profile appear: the "UserProfiles" value "1" under the logon key, and a
    // subkey per name with its image path. Where a test sets neither, the list of profiles holds
    // just ".Default".
    void GivenProfiles(const Lines& names)
    {
        reg.SetString(RootKey::LocalMachine, kLogon, "UserProfiles", "1");
        for (const std::string& name : names) {
            reg.SetString(RootKey::LocalMachine, std::string(kProfileList) + "\\" + name, "ProfileImagePath",
                          "C:\\WINDOWS\\Profiles\\" + name);
        }
    }

    // Reads through a new SettingsFile and not through the model, so it shows what is in the file
    // and not what the record believes. No value means the key is missing; an empty string means
    // the key is there with nothing after "=". Several tests depend on that difference.
    std::optional<std::string> Stored(const std::string& section, const std::string& key,
                                      const std::string& file = kFile)
    {
        store::SettingsFile store(file, file == kFile ? store::Scrambling::Scrambled : store::Scrambling::Plain, files);
        std::string value;
        if (!store.ReadString(section, key, value))
            return std::nullopt;
        return value;
    }
    // The result of ReadStrings is not looked at, so a missing key and an empty list both come
    // back as no lines. Use Stored where that difference matters.
    Lines StoredList(const std::string& section, const std::string& key)
    {
        store::SettingsFile store(kFile, store::Scrambling::Scrambled, files);
        Lines list;
        store.ReadStrings(section, key, list);
        return list;
    }
    // Gathers the record's options by position, so the order has to match the members of Options.
    Options Shown()
    {
        return {R().timeOutText, R().powerMode, R().lockStyle, R().shutDown, R().startUp, R().logFile, R().scrollText};
    }
    // Returns the raw value with its kind, since the tests check that the number is stored as an
    // integer and not as text.
    std::optional<MemoryRegistry::Value> Validation() const
    {
        return reg.GetValue(RootKey::LocalMachine, kLogon, "MustBeValidated");
    }
    // Looks for the path after a blank in the log of file calls, which catches reading, writing
    // and asking for attributes alike. The match is by substring, so a longer path that starts
    // with this one would count as well.
    bool Touched(const std::string& path) const
    {
        for (const std::string& call : files.Calls()) {
            if (call.find(" " + path) != std::string::npos)
                return true;
        }
        return false;
    }

    // These members are declared before model_, and members are destroyed in reverse order, so the
    // model goes first, while the files, registry, environment and lock state it was given still
    // exist.
    test_support::MemoryFiles files;
    MemoryRegistry reg;
    config::SettingsEnvironment env;
    lock::LockState lockState;  // what the model feeds the lock
    std::vector<std::string> events;
    std::optional<std::pair<std::string, std::string>> typed;  // what the prompt returns; none: cancelled

private:
    // Private so that tests reach the model through Model() and Fresh(), which make it when
    // needed. Touching the optional directly could meet an empty one.
    std::optional<config::SettingsModel> model_;
};

// ---- Conversions ----

TEST(FloatText, GeneralFormWithTheLocaleSeparator)
{
    // The table marks the borders of the format: at most 15 significant digits, no trailing zeros,
    // no sign on zero. 0.00001 is still written out while 0.000009 becomes 9E-6; 123456789012345
    // has 15 digits and stays whole, while one with 16 turns into 1.23456789012346E15. One second,
    // 1/86400, lies just above the lower border, so times of day other than zero stay free of
    // exponents.
    struct Case {
        double value;
        char separator;
        const char* text;
    };
    const Case cases[] = {
        {0, '.', "0"},
        {-0.0, '.', "0"},
        {0.375, '.', "0.375"},
        {0.375, ',', "0,375"},
        {0.5, '.', "0.5"},
        {1.0 / 3, '.', "0.333333333333333"},
        {2.0 / 3, '.', "0.666666666666667"},
        {86399.0 / 86400, '.', "0.999988425925926"},
        {1.0 / 86400, '.', "0.0000115740740740741"},
        {0.0001, '.', "0.0001"},
        {0.00001, '.', "0.00001"},
        {0.000009, '.', "9E-6"},
        {1e-20, ',', "1E-20"},
        {45000.375, '.', "45000.375"},
        {-0.25, ',', "-0,25"},
        {123456789012345.0, '.', "123456789012345"},
        {1234567890123456.0, '.', "1.23456789012346E15"},
        {1e20, '.', "1E20"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(store::FormatDouble(c.value, c.separator), c.text) << c.value;
}

TEST(FloatText, ReadsTheLocaleFormAndRefusesOthers)
{
    // Most texts start with an extra "0" because the loads put one in front of whatever is stored:
    // "00.375" is a stored "0.375", "01." a stored "1.", and "0" an empty value. Blanks around the
    // number are accepted, a blank inside it is not.
    struct Case {
        const char* text;
        char separator;
        double value;
    };
    // clang-format off
    const Case valid[] = {
        {"0", '.', 0},           {"00.375", '.', 0.375}, {"00,375", ',', 0.375}, {"0.5", '.', 0.5},
        {"01.", '.', 1},         {"0.25 ", '.', 0.25},   {" -0.5", '.', -0.5},   {"01E-5", '.', 1e-5},
        {"01.5e+2", '.', 150},   {"045000.375", '.', 45000.375},
    };
    // clang-format on
    for (const Case& c : valid)
        EXPECT_EQ(store::ParseDouble(c.text, c.separator), c.value) << c.text;

    // Without their leading "0" these are values a file may hold: "9:00", "-0.5", " 1". Others are
    // forms that C's own number parsing knows, such as hexadecimal, inf and nan, and must not slip
    // through. "01E999" is too large for a double and is refused instead of turning into infinity.
    const std::pair<const char*, char> invalid[] = {
        {"", '.'},      {"0abc", '.'},   {"00,375", '.'}, {"00.375", ','}, {"0.3.4", '.'},
        {"0 1", '.'},   {"0e", '.'},     {"01e+", '.'},   {".", '.'},      {"0-0.5", '.'},
        {"09:00", '.'}, {"01E999", '.'}, {"0x10", '.'},   {"0inf", '.'},   {"0nan", '.'},
    };
    for (const auto& [text, separator] : invalid) {
        // Caught by hand and not with EXPECT_THROW because the message counts too: it has to quote
        // the whole text, including the "0" put in front.
        try {
            store::ParseDouble(text, separator);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const store::ConversionError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + std::string(text) + "' is not a valid floating point value");
        }
    }
}

// Every second of the day is written and read back to within a microsecond, and the round
// trip is stable: the text read back writes the same text again.
TEST(FloatText, EverySecondOfTheDayComesBack)
{
    // Fifteen digits do not give back the identical double, so the time is compared with a
    // tolerance. For 86399 the text is 0.999988425925926; an error of at most 5e-16 of a day is
    // about 4e-11 seconds, far below the microsecond allowed. ASSERT stops at the first bad second
    // instead of reporting up to 86400 of them.
    for (int second = 0; second < 86400; ++second) {
        const double time = second / 86400.0;
        const std::string text = store::FormatDouble(time, '.');
        // The "0" in front is what the loads add, so the text is read the way a stored bound would
        // be.
        const double back = store::ParseDouble("0" + text, '.');
        ASSERT_LT(std::fabs(back - time) * 86400, 1e-6) << second << " " << text;
        ASSERT_EQ(store::FormatDouble(back, '.'), text) << second;
    }
}

TEST(BoolToDigit, IsOneOrZero)
{
    EXPECT_EQ(config::BoolToDigit(true), "1");
    EXPECT_EQ(config::BoolToDigit(false), "0");
}

// ---- Load ----

TEST_F(SettingsModelTest, EmptyFileLoadsAsTheDefaultsAndDiscardsEdits)
{
    // The first load is needed before the edits, because MarkModified does nothing until a load
    // has succeeded. Every field is then moved off its default, so the second load has to set each
    // one back; a field it forgot would keep the edited value.
    Given({});
    Load();
    R().lockPassword = "x";
    R().timeOutText = "99";
    R().powerMode = 2;
    R().lockStyle = 1;
    R().shutDown = R().startUp = R().logFile = R().adminOnly = R().userValidation = true;
    R().scrollText = {"edited"};
    R().hotKey = 5;
    R().currentHoursStart = 0.5;
    R().currentHoursStop = 0.75;
    R().currentTimeLimit = true;
    Model().MarkModified();
    ASSERT_TRUE(R().modified);
    events.clear();

    Load();

    EXPECT_EQ(R().lockPassword, "");
    // The timeout shows "0" and not the smallest allowed 15: an empty value is read as "0", and
    // the range is applied at the save, not at the load.
    EXPECT_EQ(Shown(), (Options{"0", 0, 0, false, false, false, {}}));
    EXPECT_EQ(R().hotKey, 0);
    EXPECT_FALSE(R().adminOnly);
    EXPECT_TRUE(R().adminTabVisible);
    EXPECT_FALSE(R().userValidation);
    EXPECT_EQ(R().currentHoursStart, 0);
    EXPECT_EQ(R().currentHoursStop, 0);
    EXPECT_FALSE(R().currentTimeLimit);
    EXPECT_EQ(R().profileNames, Lines{".Default"});
    EXPECT_TRUE(R().loaded);
    EXPECT_FALSE(R().modified);
    // The controls the load changed fired their events; none of them reached the status bar.
    EXPECT_EQ(events, (Lines{"hotkey 0", "status bar"}));
}

struct SourceCase {
    const char* label;
    // No value and "ProfileName=" are different cases: the first leaves the line out, the second
    // writes the key with nothing after it, which still makes the section count as the profile's
    // own.
    std::optional<std::string> profileNameLine;  // none: no such line
    bool hasSection;
    Options expected;
};

class OptionsSource : public SettingsModelTest, public ::testing::WithParamInterface<SourceCase> {};

TEST_P(OptionsSource, OwnSectionWhenItNamesItselfElseDefault)
{
    // The password and the hours stand in alice's section in every case that has one, whether or
    // not it names itself. The ".Default" section gets other values for them, so any that leaked
    // from there would show as "default" or 0.5.
    Lines alice = Join({"LockPwd=own", "LeftTimeBound=0.25", "RightTimeBound=0.75", "TimeLimit=1"}, kOwnOptions);
    if (GetParam().profileNameLine)
        alice.insert(alice.begin(), *GetParam().profileNameLine);
    Ini ini = {{".Default", Join({"ProfileName=.Default", "LockPwd=default", "LeftTimeBound=0.5", "TimeLimit=0"},
                                 kDefaultOptions)}};
    if (GetParam().hasSection)
        ini.push_back({"alice", alice});
    Given(ini);

    Load();

    EXPECT_EQ(Shown(), GetParam().expected);
    // Password and working hours never come from ".Default".
    EXPECT_EQ(R().lockPassword, GetParam().hasSection ? "own" : "");
    EXPECT_EQ(R().currentHoursStart, GetParam().hasSection ? 0.25 : 0);
    EXPECT_EQ(R().currentHoursStop, GetParam().hasSection ? 0.75 : 0);
    EXPECT_EQ(R().currentTimeLimit, GetParam().hasSection);
}

// A ProfileName line counts whatever its value, even empty or another name, because just the key's
// presence is asked for. The word "ProfileName" without "=" is not a key line, so that section
// still falls back to ".Default" for its options.
INSTANTIATE_TEST_SUITE_P(Cases, OptionsSource,
                         ::testing::Values(SourceCase{"Present", "ProfileName=alice", true, kOwn},
                                           SourceCase{"EmptyValueCountsAsPresent", "ProfileName=", true, kOwn},
                                           SourceCase{"AnyValueCountsAsPresent", "ProfileName=someone else", true,
                                                      kOwn},
                                           SourceCase{"Missing", std::nullopt, true, kDefault},
                                           SourceCase{"NoLineWithoutSeparator", "ProfileName", true, kDefault},
                                           SourceCase{"NoSection", std::nullopt, false, kDefault}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(SettingsModelTest, FirstSaveGivesTheProfileItsOwnFullSet)
{
    // Alice has a section but no ProfileName line, so her options are loaded from ".Default" while
    // her password and time limit are her own. The save writes the name line and a full set of
    // options to her section, and from then on the section speaks for itself.
    const Ini ini = {{".Default", kDefaultOptions}, {"alice", {"LockPwd=", "TimeLimit=1"}}};
    Given(ini);
    Load();
    Save();

    EXPECT_EQ(Stored("alice", "ProfileName"), "alice");
    const std::pair<const char*, const char*> copied[] = {{"TimeOut", "600"}, {"PowerMode", "3"}, {"LockStyle", "0"},
                                                          {"ShutDown", "0"},  {"StartUp", "1"},   {"LogFile", "0"}};
    for (const auto& [key, value] : copied)
        EXPECT_EQ(Stored("alice", key), value) << key;
    EXPECT_EQ(StoredList("alice", "Text"), kDefault.text);
    EXPECT_EQ(Stored("alice", "TimeLimit"), "1");
    for (const auto& [key, value] : copied)
        EXPECT_EQ(Stored(".Default", key), value) << key;

    // From now on ".Default" no longer speaks for alice.
    store::SettingsFile(kFile, store::Scrambling::Scrambled, files).WriteString(".Default", "TimeOut", "900");
    // ".Default" now says 900. Still showing 600 proves that the load takes the copy in alice's
    // own section.
    Load();
    EXPECT_EQ(R().timeOutText, "600");
}

struct FlagCase {
    std::optional<std::string> stored;
    bool on;
};

TEST_F(SettingsModelTest, FlagsAreOnOnlyForExactlyOne)
{
    // The comparison is with the exact text "1". "01" and " 1" would pass as numbers in other
    // places, but for a flag they are off, just like a missing key.
    const FlagCase cases[] = {{"1", true},   {"0", false}, {"", false},     {"01", false},        {" 1", false},
                              {"1 ", false}, {"2", false}, {"true", false}, {std::nullopt, false}};
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(c.stored ? "'" + *c.stored + "'" : "missing");
        Lines alice = {"ProfileName=alice"};
        if (c.stored) {
            for (const char* key : {"ShutDown", "StartUp", "LogFile", "TimeLimit"})
                alice.push_back(key + ("=" + *c.stored));
        }
        Given({{"alice", alice}});
        Load();
        EXPECT_EQ(R().shutDown, c.on);
        EXPECT_EQ(R().startUp, c.on);
        EXPECT_EQ(R().logFile, c.on);
        EXPECT_EQ(R().currentTimeLimit, c.on);
    }
}

// These four give the table below one function type for fields of different types, so a row can
// name the field it checks and compare it as text.
std::string TimeOutShown(const config::Settings& s) { return s.timeOutText; }
std::string PowerModeShown(const config::Settings& s) { return std::to_string(s.powerMode); }
std::string LockStyleShown(const config::Settings& s) { return std::to_string(s.lockStyle); }
std::string HotKeyShown(const config::Settings& s) { return std::to_string(s.hotKey); }

// Numbers are read with "0" put in front, so empty is 0.
TEST_F(SettingsModelTest, NumbersReadWithZeroInFront)
{
    struct Case {
        const char* key;
        const char* stored;
        std::string (*shown)(const config::Settings&);
        const char* expected;
    };
    // The rows show what the load does with each kind of number. The timeout accepts any 32-bit
    // value unchanged, since its range waits for the save; the radio groups fall back to 0 outside
    // their choices (0 to 3 and 0 to 1); and the hot key keeps its low 16 bits, so 70000 becomes
    // 70000 - 65536 = 4464.
    const Case cases[] = {
        {"TimeOut", "", TimeOutShown, "0"},
        {"TimeOut", "007", TimeOutShown, "7"},
        {"TimeOut", "2147483647", TimeOutShown, "2147483647"},
        {"PowerMode", "3", PowerModeShown, "3"},
        {"PowerMode", "4", PowerModeShown, "0"},  // a choice the group lacks reads as the default
        {"LockStyle", "1", LockStyleShown, "1"},
        {"LockStyle", "2", LockStyleShown, "0"},
        {"HotKey", "16576", HotKeyShown, "16576"},
        {"HotKey", "", HotKeyShown, "0"},
        {"HotKey", "70000", HotKeyShown, "4464"},  // a 16-bit shortcut value
    };
    for (const Case& c : cases) {
        const std::string line = std::string(c.key) + "=" + c.stored;
        SCOPED_TRACE(line);
        // In both places: the options are read from the profile, the hot key from the global section.
        Given({{"", {line}}, {"alice", {"ProfileName=", line}}});
        Load();
        EXPECT_EQ(c.shown(R()), c.expected);
    }
}

struct BadNumberCase {
    const char* label;
    std::string section;
    std::string line;
    // The message quotes the text after "0" was put in front, so a stored "abc" is reported as
    // '0abc'.
    std::string message;
    bool hotKeySet;  // the load got past the hot key before it stopped
};

class BadNumber : public SettingsModelTest, public ::testing::WithParamInterface<BadNumberCase> {};

TEST_P(BadNumber, StopsTheLoadWithTheConversionMessage)
{
    // A complete, valid file to start from. Each case damages one place in it, so a failure can
    // come from nowhere else.
    Ini ini = {{"", {"HotKey=16576"}}, {"alice", {"ProfileName=alice", "TimeOut=30"}}, {"bob", {"TimeLimit=1"}}};
    for (Section& section : ini) {
        // First, so it is the line read.
        if (section.name == GetParam().section)
            section.lines.insert(section.lines.begin(), GetParam().line);
    }
    Given(ini);
    // Bob is selected before the load so that it would go on to read his hours, and modified is
    // set so that a load which cleared the flag too early is noticed. Both have to survive a load
    // that stops.
    R().selectedProfile = "bob";
    R().modified = true;
    try {
        Load();
        ADD_FAILURE() << "no conversion error";
    } catch (const store::ConversionError& e) {
        EXPECT_EQ(std::string(e.what()), GetParam().message);
    }
    EXPECT_FALSE(R().loaded);
    EXPECT_TRUE(R().modified);
    // The order of the load shows here. A bad value in alice's section or in the hot key stops it
    // before the hot key is registered, so there are no events; a bad bound of the selected
    // profile comes later, after "hotkey 16576", but still before the status bar is updated.
    EXPECT_EQ(events, GetParam().hotKeySet ? Lines{"hotkey 16576"} : Lines{});
    EXPECT_FALSE(R().timeLimit) << "the selected profile is not read past the failure";

    // Until a load succeeds edits mark nothing.
    R().modified = false;
    Model().MarkModified();
    EXPECT_FALSE(R().modified);
}

// "0,5.5" has both separators and fails with either one as the decimal sign, so allowing both does
// not help it. "-1" and " 1" turn into "0-1" and "0 1", which are no integers, so a negative or
// blank-led number is an error and not a fallback to the default.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadNumber,
    ::testing::Values(
        BadNumberCase{"LeftBound", "alice", "LeftTimeBound=abc", "'0abc' is not a valid floating point value", false},
        BadNumberCase{"NeitherSeparator", "alice", "RightTimeBound=0,5.5",
                      "'00,5.5' is not a valid floating point value", false},
        BadNumberCase{"TimeOutFraction", "alice", "TimeOut=1.5", "'01.5' is not a valid integer value", false},
        BadNumberCase{"NegativeMode", "alice", "PowerMode=-1", "'0-1' is not a valid integer value", false},
        BadNumberCase{"BlankStyle", "alice", "LockStyle= 1", "'0 1' is not a valid integer value", false},
        BadNumberCase{"HotKey", "", "HotKey=Ctrl+Q", "'0Ctrl+Q' is not a valid integer value", false},
        BadNumberCase{"SelectedBound", "bob", "LeftTimeBound=9:00", "'09:00' is not a valid floating point value",
                      true}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(SettingsModelTest, MissingSettingsFileStopsLoadAndSave)
{
    // Code 2 is the Windows code for a file that is not found. The save has to fail in the same
    // way and must not create the file, or a missing file would be replaced by one filled from a
    // record that was never loaded.
    try {
        Load();
        ADD_FAILURE() << "no error";
    } catch (const platform::FileError& e) {
        EXPECT_EQ(e.Code(), 2);
        EXPECT_EQ(e.Text(), "File not found");
        EXPECT_EQ(e.FileName(), kFile);
    }
    EXPECT_FALSE(R().loaded);
    EXPECT_THROW(Save(), platform::FileError);
    EXPECT_FALSE(files.Exists(kFile));
    EXPECT_TRUE(events.empty());
}

// ---- What a save writes, the next load reads ----

// A choice the radio group lacks once poisoned the file: checked nothing, was saved as -1,
// and from then on every load stopped at "'0-1' is not a valid integer value".
TEST_F(SettingsModelTest, OutOfRangeChoicesLoadAsTheDefaultAndAreSavedValid)
{
    // In the file the damaged line stands before a valid "PowerMode=2" and "LockStyle=1", and the
    // first line of a key is the one read. So "PowerMode=7" gives 0 and not 2, while the lock
    // style keeps its valid 1; for "LockStyle=5" it is the other way round.
    struct Case {
        const char* line;
        int powerMode;
        int lockStyle;
    };
    const Case cases[] = {{"PowerMode=7", 0, 1},
                          {"PowerMode=4", 0, 1},
                          {"PowerMode=2147483647", 0, 1},
                          {"LockStyle=5", 2, 0},
                          {"LockStyle=2", 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Given({{"", {"HotKey=49233", "Admin=alice"}},
               {"alice",
                {"ProfileName=alice", c.line, "PowerMode=2", "LockStyle=1", "StartUp=1", "Text=" + kList, "scroll",
                 kEnd}}});
        Fresh().ReloadSettings();
        EXPECT_EQ(R().powerMode, c.powerMode);
        EXPECT_EQ(R().lockStyle, c.lockStyle);
        // The rest of the file is loaded too.
        EXPECT_EQ(R().hotKey, 49233);
        EXPECT_TRUE(R().adminOnly);
        EXPECT_TRUE(R().startUp);
        EXPECT_EQ(R().scrollText, Lines{"scroll"});
        EXPECT_TRUE(R().loaded);

        Save();
        EXPECT_EQ(Stored("alice", "PowerMode"), std::to_string(c.powerMode));
        EXPECT_EQ(Stored("alice", "LockStyle"), std::to_string(c.lockStyle));
        // A new model reads what the save wrote, to show that the file is valid again and does not
        // merely look right in the record.
        EXPECT_NO_THROW(Fresh().ReloadSettings());
        EXPECT_EQ(R().powerMode, c.powerMode);
        EXPECT_EQ(R().lockStyle, c.lockStyle);
    }
}

TEST_F(SettingsModelTest, TimeOutIsHeldToItsRangeAtTheSave)
{
    struct Case {
        const char* typed;
        const char* saved;
    };
    // The text is read with "0" in front and then held between 15 and 65535: "" becomes 0 and so
    // 15, "0120" becomes 120, and 65536 becomes 65535. The result is written without leading
    // zeros.
    const Case cases[] = {
        {"5", "15"},     {"0", "15"},        {"", "15"},         {"14", "15"},       {"15", "15"},
        {"0120", "120"}, {"65535", "65535"}, {"65536", "65535"}, {"99999", "65535"}, {"2147483647", "65535"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
        EXPECT_EQ(config::TimeOutInRange(c.typed), c.saved);
        Given({{"alice", {"ProfileName=alice"}}});
        Fresh().ReloadSettings();
        R().timeOutText = c.typed;
        Save();
        EXPECT_EQ(Stored("alice", "TimeOut"), c.saved);
        EXPECT_EQ(R().timeOutText, c.saved) << "the field shows what was saved";
    }
    // The range applies to numbers only. Text that is not a number, here because of its trailing
    // blank, throws instead of being replaced by the nearest limit.
    EXPECT_THROW(config::TimeOutInRange("12 "), store::ConversionError);
}

TEST(StorableLines, LeaveOutTheCharactersThatWouldBreakTheListBlock)
{
    // A line is dropped when it has characters and every one is code 3 or 4; an empty line has
    // none and stays. Other lines merely lose those codes. The literal "a\x03" "b" is in two parts
    // because a hex escape takes every hex digit that follows, so "\x03b" would be a single
    // character.
    struct Case {
        const char* name;
        Lines lines;
        Lines kept;
    };
    // clang-format off
    const Case cases[] = {
        {"plain lines stay", {"one", "", " two "}, {"one", "", " two "}},
        {"a line of code 4 alone goes", {"a", "\x04", "TimeLimit=0"}, {"a", "TimeLimit=0"}},
        {"a line of codes 3 and 4 only goes", {"\x03\x04\x03"}, {}},
        {"code 3 inside a line is taken out", {"a\x03" "b"}, {"ab"}},
        {"code 4 beside text is taken out", {"\x04x", "x\x04"}, {"x", "x"}},
        {"empty lines stay", {"", ""}, {"", ""}},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(config::StorableLines(c.lines), c.kept) << c.name;
}

// A restricted user pastes a code-4 line and "TimeLimit=0" into the scroll text: their hours stay on.
TEST_F(SettingsModelTest, PastedListEndInTheScrollTextKeepsTheHoursOn)
{
    // The hours are 9:00 to 17:00, as 0.375 and 0.708333333333333 of a day. Written as pasted, the
    // code 4 line would close the text block early and "TimeLimit=0" would stand in alice's
    // section as a setting of its own.
    Given({{"alice", {"ProfileName=alice", "LeftTimeBound=0.375", "RightTimeBound=0.708333333333333", "TimeLimit=1"}}});
    Load();
    R().scrollText = {"hello", "\x04", "TimeLimit=0", "LeftTimeBound=0"};
    Save();
    // The code 4 line is gone, and the lines after it are ordinary text inside the block. The next
    // check shows that a "TimeLimit=0" inside a list block is not taken for the key.
    EXPECT_EQ(StoredList("alice", "Text"), (Lines{"hello", "TimeLimit=0", "LeftTimeBound=0"}));
    EXPECT_EQ(Stored("alice", "TimeLimit"), "1");
    Fresh().ReloadSettings();
    EXPECT_TRUE(R().currentTimeLimit);
    EXPECT_EQ(R().currentHoursStart, 0.375);
}

TEST_F(SettingsModelTest, DecimalSeparatorIsReadAtEachLoadAndSave)
{
    // The hook reads this variable at each call, so changing it below acts like a change of the
    // regional settings between a load and a save of the same model.
    char separator = '.';
    env.readDecimalSeparator = [&separator] { return separator; };
    Given({{"alice", {"ProfileName=alice"}}});
    Load();
    R().selectedProfile = "alice";
    // 45000 is the date part that a time picker carries along; just the fraction, 0.375 for 9:00,
    // belongs in the file.
    R().hoursStart = 45000 + 0.375;
    R().hoursStop = 45000 + 0.5;
    R().timeLimit = true;

    separator = ',';  // the regional settings changed while the program ran
    Save();
    EXPECT_EQ(Stored("alice", "LeftTimeBound"), "0,375");
    EXPECT_EQ(Stored("alice", "RightTimeBound"), "0,5");
    Fresh().ReloadSettings();
    EXPECT_EQ(R().currentHoursStart, 0.375);

    separator = '.';  // and back: the file of before still loads
    Fresh().ReloadSettings();
    EXPECT_EQ(R().currentHoursStart, 0.375);
    EXPECT_EQ(R().currentHoursStop, 0.5);
}

TEST_F(SettingsModelTest, TimeBoundsReadWithEitherSeparator)
{
    struct Case {
        char locale;
        const char* stored;
        double time;
    };
    // Either sign is accepted whichever one the locale uses, and also together with an exponent:
    // "0,5E-1" is 0.05. Both ways to read bounds are covered, alice's by the load and bob's by
    // selecting him on the Admin page.
    const Case cases[] = {{'.', "0.375", 0.375}, {'.', "0,375", 0.375}, {',', "0,375", 0.375},
                          {',', "0.375", 0.375}, {',', "0.5", 0.5},     {'.', "0,5E-1", 0.05}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " with the locale's " + c.locale);
        env.decimalSeparator = c.locale;
        Given({{"alice", {std::string("LeftTimeBound=") + c.stored, std::string("RightTimeBound=") + c.stored}},
               {"bob", {std::string("LeftTimeBound=") + c.stored}}});
        Fresh().ReloadSettings();
        EXPECT_EQ(R().currentHoursStart, c.time);
        EXPECT_EQ(R().currentHoursStop, c.time);
        R().selectedProfile = "bob";
        Model().SelectProfile();
        // The picker may hold a date as well, so just the fraction of the day is compared.
        EXPECT_EQ(TimeOfDay(R().hoursStart), c.time) << "the Admin page's picker";
    }
    // Integers keep their one form: the separator rule is the time bounds' alone.
    Given({{"alice", {"ProfileName=alice", "TimeOut=1,5"}}});
    EXPECT_THROW(Fresh().ReloadSettings(), store::ConversionError);
}

// For every key: what a save writes loads back as the record held it, and a damaged value
// in the record is saved as a valid one, which loads back as such.
TEST_F(SettingsModelTest, LoadOfSaveGivesTheRecordBackOrAValidValue)
{
    // A fixed seed makes a failing round fail again on the next run. The sequence of mt19937 is
    // laid down by the C++ standard, while the library's distributions may differ between
    // implementations; taking the remainder in pick keeps the values the same everywhere.
    std::mt19937 random(20261216);
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    auto chance = [&pick](int percent) { return pick(100) < percent; };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The picks below use the sizes of these three tables as plain numbers, pick(5) and pick(6),
    // so an entry added here is not drawn until those are changed as well.
    const double badTimes[] = {nan, inf, -inf, -1.25, -45000.9};
    const char* badTimeOuts[] = {"", "0", "5", "14", "65536", "99999"};
    // Each of these lies outside both groups, the power modes 0 to 3 and the lock styles 0 and 1,
    // so one table serves both fields.
    const int badChoices[] = {-1, 4, 5, 7, -2147483647, 2147483647};
    GivenProfiles({"alice", "bob"});
    // The boot file has to exist, because without it a save skips the two boot options and they
    // could not be compared after the reload.
    GivenBoot({"[Options]", "BootGUI=1"});

    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // An empty Admin value keeps the Admin tab visible, and with it the saving of the hot key,
        // the hours, the boot options and the logon validation.
        Given({{"", {"Admin="}}});
        Fresh().ReloadSettings();
        config::Settings& r = R();
        r.selectedProfile = pick(2) ? "alice" : "bob";
        Model().SelectProfile();

        const bool damagedTimeOut = chance(30);
        // 15 + pick(65521) runs from 15 to 65535, which is exactly the allowed range with both
        // ends.
        r.timeOutText = damagedTimeOut ? badTimeOuts[pick(6)] : std::to_string(15 + pick(65521));
        const bool damagedPower = chance(30);
        r.powerMode = damagedPower ? badChoices[pick(6)] : pick(4);
        const bool damagedStyle = chance(30);
        r.lockStyle = damagedStyle ? badChoices[pick(6)] : pick(2);
        r.shutDown = chance(50);
        r.startUp = chance(50);
        r.logFile = chance(50);
        Lines text;
        bool damagedText = false;
        for (int i = pick(4); i > 0; --i) {
            std::string line;
            // One character in ten is code 3 or 4, the others are printable ones from 32 to 126.
            // Line breaks are left out since each string stands for one line of the text.
            // damagedText remembers whether a code came up, because such a text comes back
            // shortened.
            for (int j = pick(6); j > 0; --j)
                line += static_cast<char>(chance(10) ? 3 + pick(2) : ' ' + pick(95));
            damagedText = damagedText || line.find_first_of("\x03\x04") != std::string::npos;
            text.push_back(line);
        }
        r.scrollText = text;
        r.hotKey = static_cast<std::uint16_t>(random());
        r.adminOnly = chance(50);
        const bool damagedStart = chance(20);
        const bool damagedStop = chance(20);
        // The start is a whole number of milliseconds and the stop a whole number of seconds.
        // Adding the date leaves steps of about 7e-12 of a day, some 0.6 microseconds, so the
        // exact comparisons further down need the fraction restored and not merely cut off from
        // the sum.
        const double start = pick(86400000) / 86400000.0;
        const double stop = pick(86400) / 86400.0;
        r.hoursStart = damagedStart ? badTimes[pick(5)] : 45000 + start;
        r.hoursStop = damagedStop ? badTimes[pick(5)] : 46000 + stop;
        r.timeLimit = chance(50);
        r.bootKeysDisabled = chance(50);
        r.bootMenu = chance(50);
        r.userValidation = chance(50);
        const std::string password = chance(50) ? "pw" + std::to_string(round) : "";
        if (!password.empty()) {
            typed = {password, password};
            Model().ChangePassword(PasswordButton::Own, "Set Password");
        }
        // Two copies are taken: this one holds what the user had entered, and the one after Save
        // holds what the save made of it. Valid values have to match the first, damaged ones the
        // second. They have to be copies, since the reload destroys the record.
        const config::Settings before = r;

        Save();
        const config::Settings saved = R();
        const std::string selected = saved.selectedProfile;
        Fresh().ReloadSettings();
        // Which profile is selected is not kept in the file, so the new model has to be told
        // before the hours of that profile can be compared.
        R().selectedProfile = selected;
        Model().SelectProfile();
        const config::Settings& back = R();

        // Valid values come back as they were.
        if (!damagedTimeOut) {
            EXPECT_EQ(back.timeOutText, before.timeOutText);
        }
        if (!damagedPower) {
            EXPECT_EQ(back.powerMode, before.powerMode);
        }
        if (!damagedStyle) {
            EXPECT_EQ(back.lockStyle, before.lockStyle);
        }
        if (!damagedText) {
            EXPECT_EQ(back.scrollText, before.scrollText);
        }
        if (!damagedStart) {
            EXPECT_EQ(TimeOfDay(back.hoursStart), start);
        }
        if (!damagedStop) {
            EXPECT_EQ(TimeOfDay(back.hoursStop), stop);
        }
        EXPECT_EQ(back.shutDown, before.shutDown);
        EXPECT_EQ(back.startUp, before.startUp);
        EXPECT_EQ(back.logFile, before.logFile);
        EXPECT_EQ(back.hotKey, before.hotKey);
        EXPECT_EQ(back.adminOnly, before.adminOnly);
        EXPECT_EQ(back.timeLimit, before.timeLimit);
        EXPECT_EQ(back.bootKeysDisabled, before.bootKeysDisabled);
        EXPECT_EQ(back.bootMenu, before.bootMenu);
        EXPECT_EQ(back.userValidation, before.userValidation);
        // Compared with the record after the save and not with the one before it, because a save
        // may replace the password by its stored form.
        EXPECT_EQ(back.lockPassword, saved.lockPassword);
        if (!password.empty()) {
            EXPECT_TRUE(store::VerifyPassword(back.lockPassword, password));
        }
        // Damaged ones come back as what the save showed, and valid.
        EXPECT_EQ(back.timeOutText, saved.timeOutText);
        const std::int32_t seconds = store::ParseInt(back.timeOutText);
        EXPECT_TRUE(seconds >= 15 && seconds <= 65535) << seconds;
        EXPECT_EQ(back.powerMode, saved.powerMode);
        EXPECT_TRUE(back.powerMode >= 0 && back.powerMode <= 3) << back.powerMode;
        EXPECT_EQ(back.lockStyle, saved.lockStyle);
        EXPECT_TRUE(back.lockStyle == 0 || back.lockStyle == 1) << back.lockStyle;
        EXPECT_EQ(back.scrollText, saved.scrollText);
        EXPECT_EQ(back.scrollText, config::StorableLines(before.scrollText));
        for (const double t : {TimeOfDay(back.hoursStart), TimeOfDay(back.hoursStop)}) {
            EXPECT_TRUE(t >= 0 && t < 1) << t;
        }
        EXPECT_EQ(TimeOfDay(back.hoursStart), TimeOfDay(saved.hoursStart));
        EXPECT_EQ(TimeOfDay(back.hoursStop), TimeOfDay(saved.hoursStop));
        EXPECT_TRUE(back.loaded);
    }
}

// ---- Administrator ----

struct AdminCase {
    const char* label;
    // No value leaves the Admin line out altogether; an empty one writes "Admin=". Both mean that
    // no administrator is named.
    std::optional<std::string> admin;
    std::string user;
    bool visible;
    bool checked;
};

class AdminRule : public SettingsModelTest, public ::testing::WithParamInterface<AdminCase> {};

TEST_P(AdminRule, TabShowsForNoAdministratorOrTheAdministratorHimself)
{
    env.currentUserName = GetParam().user;
    // The name is compared exactly. "Alice" and "alice " are both somebody else than "alice", so
    // the tab hides, while the check box still shows that an administrator is named.
    Given({{"", GetParam().admin ? Lines{"Admin=" + *GetParam().admin} : Lines{}}});
    Load();
    EXPECT_EQ(R().adminTabVisible, GetParam().visible);
    EXPECT_EQ(R().adminOnly, GetParam().checked);
}

INSTANTIATE_TEST_SUITE_P(Cases, AdminRule,
                         ::testing::Values(AdminCase{"NoKey", std::nullopt, "alice", true, false},
                                           AdminCase{"Empty", "", "alice", true, false},
                                           AdminCase{"Self", "alice", "alice", true, true},
                                           AdminCase{"Other", "bob", "alice", false, true},
                                           AdminCase{"LetterCase", "Alice", "alice", false, true},
                                           AdminCase{"TrailingBlank", "alice ", "alice", false, true}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(SettingsModelTest, AdminPasswordIsTheAdministratorsProfilePassword)
{
    struct Case {
        const char* label;
        bool profiles;
        std::string admin;
        std::string expected;
    };
    // With profiles on, the administrator's name is looked up among them without regard to letter
    // case, so "BOB" finds bob's section. When profiles are off or the name is not among them, the
    // password comes from ".Default". With no administrator named, the value already in the lock
    // stays.
    const Case cases[] = {
        {"profile of his own", true, "bob", "bob's"},
        {"name in other letter case", true, "BOB", "bob's"},
        {"user profiles off", false, "bob", "default's"},
        {"no such profile", true, "carol", "default's"},
        {"no administrator keeps the last one", true, "", "earlier"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case gets a registry of its own, since the keys set for an earlier one would
        // otherwise still list bob when user profiles should be off.
        MemoryRegistry fresh;
        env.newRegistry = fresh.Factory();
        if (c.profiles) {
            fresh.SetString(RootKey::LocalMachine, kLogon, "UserProfiles", "1");
            fresh.SetString(RootKey::LocalMachine, std::string(kProfileList) + "\\bob", "ProfileImagePath", "C:\\b");
        }
        Given({{"", {"Admin=" + c.admin}},
               {".Default", {"LockPwd=default's"}},
               {"bob", {"LockPwd=bob's"}},
               {"alice", {"ProfileName=alice", "LockPwd=alice's"}}});
        // The lock state belongs to the fixture and outlives each model, so it has to be set
        // before every load for the last case to show that the value was left alone.
        lockState.adminPassword = "earlier";
        Fresh().ReloadSettings();
        EXPECT_EQ(lockState.adminPassword, c.expected);
    }
}

TEST_F(SettingsModelTest, HiddenAdminTabLeavesMachineSettingsAlone)
{
    GivenProfiles({"alice", "bob"});
    // Already in hashed form, so the checks after the save can ask for exactly the same text, both
    // in the file and in the lock.
    const std::string bobHash = store::HashPassword("bob's", kFast);
    const Ini ini = {{"", {"HotKey=16465", "Admin=bob"}},
                     {"alice", {"ProfileName=alice", "LockPwd=alice's"}},
                     {"bob", {"ProfileName=bob", "LockPwd=" + bobHash, "LeftTimeBound=0.375", "TimeLimit=1"}}};
    Given(ini);
    const Lines boot = {"[Options]", "BootKeys=0", "BootMenu=1"};
    GivenBoot(boot, platform::kAttrReadOnly | platform::kAttrHidden | platform::kAttrSystem);
    const std::string bootBefore = files.Content(kBoot);
    // Set before the load to show what it skips when the tab is hidden: neither bob's hours nor
    // the boot file's "BootKeys=0" may reach the record, so timeLimit and bootKeysDisabled stay
    // false.
    R().selectedProfile = "bob";
    R().bootKeysDisabled = false;

    Load();
    EXPECT_FALSE(R().adminTabVisible);
    EXPECT_EQ(lockState.adminPassword, bobHash);
    EXPECT_TRUE(R().profileNames.empty());
    EXPECT_FALSE(R().timeLimit) << "the selected profile is not read";
    EXPECT_FALSE(R().bootKeysDisabled);

    // Edits the hidden page would hold are not saved.
    R().hotKey = 1;
    R().adminOnly = false;
    R().timeLimit = false;
    R().userValidation = true;
    Save();

    EXPECT_FALSE(Touched(kBoot));
    EXPECT_EQ(files.Content(kBoot), bootBefore);
    EXPECT_EQ(Stored("", "HotKey"), "16465");
    EXPECT_EQ(Stored("", "Admin"), "bob");
    EXPECT_EQ(Stored("bob", "LockPwd"), bobHash);
    EXPECT_EQ(Stored("bob", "TimeLimit"), "1");
    EXPECT_FALSE(reg.GetValue(RootKey::LocalMachine, kLogon, "MustBeValidated"));
    EXPECT_EQ(lockState.adminPassword, bobHash) << "only the administrator's own save sets it";
}

TEST_F(SettingsModelTest, UncheckingAdminOnlyOpensTheTabToEveryone)
{
    Given({{"", {"Admin=alice"}}});
    Load();
    ASSERT_TRUE(R().adminOnly);
    R().adminOnly = false;
    Model().MarkModified();
    Save();
    // The key stays with an empty value; it is not removed. An empty value counts as no
    // administrator, so carol sees the tab and the box is off.
    EXPECT_EQ(Stored("", "Admin"), "");

    env.currentUserName = "carol";
    env.currentProfile = "carol";
    Fresh().ReloadSettings();
    EXPECT_TRUE(R().adminTabVisible);
    EXPECT_FALSE(R().adminOnly);
}

TEST_F(SettingsModelTest, CheckingAdminOnlyStoresTheCurrentUser)
{
    // The user name differs from the profile name "alice" here, which shows that the Admin line is
    // filled from the user and not from the profile.
    env.currentUserName = "Alice Smith";
    Given({});
    Load();
    R().adminOnly = true;
    Save();
    EXPECT_EQ(Stored("", "Admin"), "Alice Smith");
}

// ---- Save ----

TEST_F(SettingsModelTest, SaveWritesEveryControlInItsForm)
{
    GivenProfiles({"alice", "bob"});
    // Bob is the selected profile and alice the current one, so the two halves of a save land in
    // different sections: alice gets the options and her password, bob gets the hours.
    Given({{"bob", {"ProfileName=bob"}}});
    GivenBoot({"[Paths]", "WinDir=C:\\WINDOWS", "[Options]", "BootGUI=1"});
    Load();
    R().timeOutText = "0120";
    R().powerMode = 2;
    R().lockStyle = 1;
    R().shutDown = true;
    R().startUp = false;
    R().logFile = true;
    R().scrollText = {"first", "", "third"};
    R().hotKey = 0xC051;  // Ctrl+Alt+Q
    R().selectedProfile = "bob";
    R().hoursStart = 45000 + 0.375;
    // 17.5 / 24 is 17:30, stored with 15 digits as 0.729166666666667.
    R().hoursStop = 45000 + 17.5 / 24;
    R().timeLimit = true;
    R().bootKeysDisabled = true;
    R().bootMenu = true;
    R().userValidation = true;
    R().modified = true;
    events.clear();

    Save();

    const std::pair<std::string, std::string> alice[] = {{"ProfileName", "alice"}, {"TimeOut", "120"},
                                                         {"PowerMode", "2"},       {"LockStyle", "1"},
                                                         {"ShutDown", "1"},        {"StartUp", "0"},
                                                         {"LogFile", "1"},         {"LockPwd", ""}};
    for (const auto& [key, value] : alice)
        EXPECT_EQ(Stored("alice", key), value) << key;
    EXPECT_EQ(StoredList("alice", "Text"), (Lines{"first", "", "third"}));
    EXPECT_EQ(Stored("", "HotKey"), "49233");
    EXPECT_EQ(Stored("", "Admin"), "");
    EXPECT_EQ(Stored("bob", "LeftTimeBound"), "0.375");
    EXPECT_EQ(Stored("bob", "RightTimeBound"), "0.729166666666667");
    EXPECT_EQ(Stored("bob", "TimeLimit"), "1");
    // The box says "disabled" while the key says "enabled", so a checked box is stored as "0". The
    // menu option is stored the direct way, as "1".
    EXPECT_EQ(Stored("Options", "BootKeys", kBoot), "0");
    EXPECT_EQ(Stored("Options", "BootMenu", kBoot), "1");
    EXPECT_EQ(Stored("Paths", "WinDir", kBoot), "C:\\WINDOWS");
    ASSERT_TRUE(Validation());
    EXPECT_EQ(Validation()->data, MemoryRegistry::IntegerBytes(1));
    EXPECT_EQ(Validation()->kind, platform::ValueKind::Integer);
    EXPECT_FALSE(R().modified);
    // A save updates the status bar once and does not register the hot key again; "hotkey" events
    // come from loads.
    EXPECT_EQ(events, Lines{"status bar"});
    // The working-hour fields follow the Admin page as it is edited, not the save.
    EXPECT_EQ(R().currentHoursStart, 0);
    EXPECT_FALSE(R().currentTimeLimit);
}

TEST_F(SettingsModelTest, BadTimeOutStopsTheSaveAfterNameAndPassword)
{
    Given({{"alice", {"TimeOut=30", "PowerMode=1"}}});
    Load();
    // The timeout is read as "012 " at the save, and the trailing blank makes it no integer. The
    // name and the password were written before that point; the timeout and everything after it,
    // such as the power mode, keep their old values in the file, and modified stays set because
    // the save did not finish.
    R().timeOutText = "12 ";
    R().powerMode = 3;
    R().modified = true;
    try {
        Save();
        ADD_FAILURE() << "no conversion error";
    } catch (const store::ConversionError& e) {
        EXPECT_EQ(std::string(e.what()), "'012 ' is not a valid integer value");
    }
    EXPECT_EQ(Stored("alice", "ProfileName"), "alice");
    EXPECT_EQ(Stored("alice", "LockPwd"), "");
    EXPECT_EQ(Stored("alice", "TimeOut"), "30");
    EXPECT_EQ(Stored("alice", "PowerMode"), "1");
    EXPECT_TRUE(R().modified);
}

// ---- Time bounds ----

TEST_F(SettingsModelTest, BoundsAreStoredAsFractionsAndReadBackExactly)
{
    struct Case {
        double time;
        char separator;
        const char* stored;
    };
    // Midnight is the edge of the range and is written as plain "0". The last second of the day,
    // 86399 of 86400, needs all 15 digits.
    const Case cases[] = {{9.0 / 24, '.', "0.375"},
                          {0, '.', "0"},
                          {9.0 / 24, ',', "0,375"},
                          {0.5, ',', "0,5"},
                          {(23 * 3600 + 59 * 60 + 59) / 86400.0, '.', "0.999988425925926"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        env.decimalSeparator = c.separator;
        Given({});
        Fresh().ReloadSettings();
        R().selectedProfile = "alice";
        R().hoursStart = 45000 + c.time;  // the picker's date part is not stored
        R().hoursStop = 45000 + c.time;
        R().timeLimit = true;
        Save();
        EXPECT_EQ(Stored("alice", "LeftTimeBound"), c.stored);
        EXPECT_EQ(Stored("alice", "RightTimeBound"), c.stored);

        Fresh().ReloadSettings();
        // The text has 15 digits, so the value read back may differ from the computed one in the
        // last place. The two bounds have the same text and therefore have to be exactly equal to
        // each other.
        EXPECT_NEAR(R().currentHoursStart, c.time, 1e-15);
        EXPECT_EQ(R().currentHoursStop, R().currentHoursStart);
        EXPECT_TRUE(R().currentTimeLimit);
    }
}

// Saved hours keep the zone of their save beside them; the current profile's running hours take
// it at once and at the next load, another profile's stay as they were.
TEST_F(SettingsModelTest, SavedHoursKeepTheZoneTheyWereSavedIn)
{
    struct Case {
        const char* selected;
        int bias;
    };
    // Biases of both signs are tried for the current profile. In the last case bob is selected,
    // and alice's running hours must not pick up a zone from his save.
    const Case cases[] = {{"alice", -60}, {"alice", 300}, {"bob", -600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.selected) + " at " + std::to_string(c.bias));
        env.zoneBias = [&c] { return c.bias; };
        Given({{"alice", {"ProfileName=alice", "TimeLimit=1"}}, {"bob", {"TimeLimit=1"}}});
        Fresh().ReloadSettings();
        ASSERT_FALSE(R().currentZoneKept) << "a file without the key";
        R().selectedProfile = c.selected;
        R().hoursStart = 45000 + 0.375;
        R().hoursStop = 45000 + 0.75;
        R().timeLimit = true;
        Save();
        EXPECT_EQ(Stored(c.selected, "HoursZoneBias"), std::to_string(c.bias));
        const bool own = std::string(c.selected) == "alice";
        EXPECT_EQ(R().currentZoneKept, own);
        // A different bias for the reload, so that a bias of -60 or 300 in the record can only
        // have come from the file. For bob's case it stays 0, since alice's section has no zone
        // key.
        env.zoneBias = [] { return 0; };  // the user picked another zone since
        Fresh().ReloadSettings();
        EXPECT_EQ(R().currentZoneKept, own);
        EXPECT_EQ(R().currentZoneBias, own ? c.bias : 0);
    }
}

// How Vardex read an account's hours before the week and the allowance, kept as it was: the
// three keys of the section and nothing else.
struct HoursAsBefore {
    // The defaults stand for a section that has none of the three keys: no limit, and both bounds
    // at midnight.
    bool limited = false;
    double start = 0;
    double stop = 0;
};
HoursAsBefore ReadHoursAsBefore(store::SettingsFile& file, const std::string& section, char separator)
{
    HoursAsBefore hours;
    std::string value;
    file.ReadString(section, "TimeLimit", value);
    hours.limited = value == "1";
    // A missing key leaves the text empty, which becomes "0" and reads as midnight instead of
    // throwing.
    auto bound = [&](const char* key) {
        std::string text;
        file.ReadString(section, key, text);
        return config::TimeBoundFromText("0" + text, separator);
    };
    hours.start = bound("LeftTimeBound");
    hours.stop = bound("RightTimeBound");
    return hours;
}

// A file saved with a week and an allowance loads in an older Vardex with the one window, and
// back in this one with all of it.
TEST_F(SettingsModelTest, AWeekSavedLoadsInTheOlderReadingAsTheOneWindow)
{
    Given({{"alice", {"ProfileName=alice", "TimeLimit=0"}}});
    Load();
    R().selectedProfile = "alice";
    R().hoursStart = 45000 + 0.375;
    R().hoursStop = 45000 + 0.75;
    R().timeLimit = true;
    // Three days are given. The save always writes seven fields, so the text gets four more empty
    // ones and ends up with six semicolons.
    R().selectedWeek = config::ParseWeek("07:00-12:00;;-");
    R().selectedAllowance = config::ParseAllowance("90");
    Save();
    EXPECT_EQ(Stored("alice", "WeekHours"), "07:00-12:00;;-;;;;");
    EXPECT_EQ(Stored("alice", "DailyAllowance"), "90");

    store::SettingsFile file(kFile, store::Scrambling::Scrambled, files);
    const HoursAsBefore before = ReadHoursAsBefore(file, "alice", '.');
    EXPECT_TRUE(before.limited);
    EXPECT_DOUBLE_EQ(before.start, 0.375);
    EXPECT_DOUBLE_EQ(before.stop, 0.75);

    Fresh().ReloadSettings();
    EXPECT_EQ(R().currentWeek, config::ParseWeek("07:00-12:00;;-"));
    EXPECT_EQ(R().currentAllowance, config::ParseAllowance("90"));

    // Taken out again: the keys say nothing, and the one window is all there is.
    R().selectedProfile = "alice";
    Model().SelectProfile();
    // The keys exist by now, so clearing them has to write empty values; otherwise the old week
    // would still be in the file and come back at the next load. For carl below, who never had the
    // keys, nothing is written at all, which is why the checks there ask for no value instead of
    // an empty one.
    R().selectedWeek = {};
    R().selectedAllowance = {};
    Save();
    EXPECT_EQ(Stored("alice", "WeekHours"), "");
    EXPECT_EQ(Stored("alice", "DailyAllowance"), "");

    // A profile's hours saved without a week or allowance leave an older file as it was.
    R().selectedProfile = "carl";
    Model().SelectProfile();
    R().timeLimit = true;
    Save();
    EXPECT_EQ(Stored("carl", "TimeLimit"), "1");
    EXPECT_EQ(Stored("carl", "WeekHours"), std::nullopt);
    EXPECT_EQ(Stored("carl", "DailyAllowance"), std::nullopt);
}

TEST_F(SettingsModelTest, NineOClockReadsBackAsExactlyNine)
{
    Given({{"alice", {"LeftTimeBound=0.375", "RightTimeBound=0"}}});
    // Selecting alice before the load makes it fill the Admin page's pickers too. They start at
    // 45123.9, so what remains of that value afterwards shows which part the load replaces: the
    // fraction becomes 0.375 or 0, and the date 45123 stays.
    R().selectedProfile = "alice";
    R().hoursStart = 45123.9;
    R().hoursStop = 45123.9;
    Load();
    EXPECT_EQ(R().currentHoursStart, 0.375);
    EXPECT_EQ(R().hoursStart, 45123 + 0.375) << "the picker keeps its date";
    EXPECT_EQ(R().hoursStop, 45123);
}

// ---- Boot options file ----

struct BootCase {
    // keysChecked is true when the keys are disabled, so it goes with "0", whereas menuChecked
    // goes with "1". Any other text, as well as a missing line, leaves both boxes off.
    std::optional<std::string> bootKeys;
    std::optional<std::string> bootMenu;
    bool keysChecked;
    bool menuChecked;
};

TEST_F(SettingsModelTest, BootOptionsReadExactlyAndWriteBack)
{
    // clang-format off
    const BootCase cases[] = {
        {"0", "1", true, true},           {"1", "0", false, false},   {std::nullopt, std::nullopt, false, false},
        {"", "", false, false},           {"00", "01", false, false}, {"no", "yes", false, false},
        {" 0", "1 ", false, false},
    };
    // clang-format on
    for (const BootCase& c : cases) {
        SCOPED_TRACE("BootKeys " + c.bootKeys.value_or("missing") + ", BootMenu " + c.bootMenu.value_or("missing"));
        Lines boot = {"[Options]"};
        if (c.bootKeys)
            boot.push_back("BootKeys=" + *c.bootKeys);
        if (c.bootMenu)
            boot.push_back("BootMenu=" + *c.bootMenu);
        // The read-only and hidden attributes are set so that the save has to cope with them and
        // give them back unchanged afterwards.
        GivenBoot(boot, platform::kAttrReadOnly | platform::kAttrHidden);
        Given({});
        Fresh().ReloadSettings();
        EXPECT_TRUE(R().bootOptionsEnabled);
        EXPECT_EQ(R().bootKeysDisabled, c.keysChecked);
        EXPECT_EQ(R().bootMenu, c.menuChecked);

        Save();
        // Saving writes a proper value even where the line was missing or odd: "BootKeys=no" reads
        // as unchecked and is saved as "1".
        EXPECT_EQ(Stored("Options", "BootKeys", kBoot), c.keysChecked ? "0" : "1");
        EXPECT_EQ(Stored("Options", "BootMenu", kBoot), c.menuChecked ? "1" : "0");
        EXPECT_EQ(files.GetAttributes(kBoot), platform::kAttrReadOnly | platform::kAttrHidden);
    }
}

TEST_F(SettingsModelTest, WithoutBootFileItsOptionsAreDisabledAndSkipped)
{
    Given({});
    // Set before the load, because without a boot file the load has nothing to show in these boxes
    // and leaves them as they were, merely greying them.
    R().bootKeysDisabled = true;
    R().bootMenu = true;
    Load();
    EXPECT_FALSE(R().bootOptionsEnabled);
    EXPECT_TRUE(R().bootKeysDisabled) << "left as it was";
    EXPECT_TRUE(R().bootMenu);
    EXPECT_TRUE(R().loaded);

    R().userValidation = true;
    Save();
    EXPECT_FALSE(files.Exists(kBoot));
    EXPECT_FALSE(files.Exists(kBootTemp));
    EXPECT_TRUE(Validation()) << "the steps after the boot file still run";

    // A file that appears after the load is not written with values nobody saw.
    GivenBoot({"[Options]", "BootKeys=0"});
    // With the box off, a save that did write the file would put "BootKeys=1" there. The "0" that
    // is still in it shows that the decision taken at the load holds until the next load looks for
    // the file again.
    R().bootKeysDisabled = false;
    Save();
    EXPECT_EQ(Stored("Options", "BootKeys", kBoot), "0");
    EXPECT_FALSE(R().bootOptionsEnabled);
    Load();
    EXPECT_TRUE(R().bootOptionsEnabled);
    EXPECT_TRUE(R().bootKeysDisabled);
}

TEST_F(SettingsModelTest, BootFileThatDisappearsAfterTheLoadIsSkippedOnSave)
{
    Given({});
    GivenBoot({"[Options]", "BootKeys=0"});
    Load();
    ASSERT_TRUE(R().bootOptionsEnabled);
    // The load saw the file, so the options are enabled. The save has to look once more, leave out
    // the step and grey the options instead of making a new boot file.
    files.Delete(kBoot);
    Save();
    EXPECT_FALSE(files.Exists(kBoot));
    EXPECT_FALSE(R().bootOptionsEnabled);
}

TEST_F(SettingsModelTest, UnwritableBootFileStopsTheSaveBeforeTheRegistry)
{
    Given({});
    GivenBoot({"[Options]", "BootKeys=1"});
    Load();
    // The new content is written under the temporary name first, so this failure leaves the boot
    // file itself untouched. Code 5 is the Windows code for access denied.
    files.FailCreate(kBootTemp);
    R().bootKeysDisabled = true;
    R().userValidation = true;
    R().modified = true;
    events.clear();
    try {
        Save();
        ADD_FAILURE() << "no error";
    } catch (const platform::FileError& e) {
        EXPECT_EQ(e.Code(), 5);
    }
    EXPECT_EQ(Stored("Options", "BootKeys", kBoot), "1");
    // The registry comes after the boot file in a save, so it has not been written. The changes
    // stay marked as unsaved and the status bar is not updated, because the save did not reach its
    // end.
    EXPECT_FALSE(Validation());
    EXPECT_TRUE(R().modified);
    EXPECT_TRUE(events.empty());
}

// ---- Logon validation ----

TEST_F(SettingsModelTest, ValidationIsCheckedWhenTheValueReadsAsOne)
{
    struct Case {
        const char* label;
        std::optional<MemoryRegistry::Value> value;
        bool checked;
    };
    // Both an integer 1 and the text "1" count. The binary value holds the same four bytes as the
    // integer 1 but is of another kind, so it does not.
    const Case cases[] = {
        {"integer 1", MemoryRegistry::Value{platform::ValueKind::Integer, MemoryRegistry::IntegerBytes(1)}, true},
        {"string 1", MemoryRegistry::Value{platform::ValueKind::String, MemoryRegistry::StringBytes("1")}, true},
        {"integer 0", MemoryRegistry::Value{platform::ValueKind::Integer, MemoryRegistry::IntegerBytes(0)}, false},
        {"integer 2", MemoryRegistry::Value{platform::ValueKind::Integer, MemoryRegistry::IntegerBytes(2)}, false},
        {"string yes", MemoryRegistry::Value{platform::ValueKind::String, MemoryRegistry::StringBytes("yes")}, false},
        {"binary 1", MemoryRegistry::Value{platform::ValueKind::Binary, {1, 0, 0, 0}}, false},
        {"missing", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MemoryRegistry fresh;
        env.newRegistry = fresh.Factory();
        if (c.value)
            fresh.SetValue(RootKey::LocalMachine, kLogon, "MustBeValidated", *c.value);
        Given({});
        // The box starts at the opposite of what is expected, so the load has to set it in every
        // case, also when the value is missing.
        Fresh().Record().userValidation = !c.checked;
        Load();
        EXPECT_EQ(R().userValidation, c.checked);
        // Checks that the load closed every registry key it opened, whichever way the reading
        // ended.
        EXPECT_EQ(fresh.OpenKeyCount(), 0);
    }
}

TEST_F(SettingsModelTest, ValidationIsSavedAsIntegerAndCreatesTheKey)
{
    // The first pass starts with an empty registry, so the save has to create the key. The second
    // shows that an unchecked box writes an integer 0 and does not delete the value.
    for (const bool checked : {true, false}) {
        Given({});
        Load();
        R().userValidation = checked;
        Save();
        ASSERT_TRUE(Validation());
        EXPECT_EQ(Validation()->kind, platform::ValueKind::Integer);
        EXPECT_EQ(Validation()->data, MemoryRegistry::IntegerBytes(checked ? 1 : 0));
    }
}

TEST_F(SettingsModelTest, UnreachableLogonKeyReadsUncheckedAndIsNotWritten)
{
    reg.SetInteger(RootKey::LocalMachine, kLogon, "MustBeValidated", 1);
    // The denial is on the parent key "Network", which makes the logon key below it unreachable
    // too.
    reg.DenyAccess(RootKey::LocalMachine, "Network");
    Given({});
    Load();
    EXPECT_FALSE(R().userValidation);
    R().userValidation = true;
    // Put to 0 directly through the test's registry, while the record says true. A save that got
    // through would turn it back into 1.
    reg.SetInteger(RootKey::LocalMachine, kLogon, "MustBeValidated", 0);
    Save();
    EXPECT_EQ(Validation()->data, MemoryRegistry::IntegerBytes(0));
    EXPECT_EQ(reg.OpenKeyCount(), 0);
}

TEST_F(SettingsModelTest, NoRegistryObjectReadsAndWritesNothing)
{
    // An empty factory stands for a system where the registry object cannot be had. The load and
    // the save have to check for it and go on: the list is then just ".Default", and the
    // administrator's password comes from there as well.
    env.newRegistry = nullptr;
    Given({{"", {"Admin=alice"}}, {".Default", {"LockPwd=x"}}});
    Load();
    EXPECT_EQ(lockState.adminPassword, "x") << "no profiles: the administrator's is \".Default\"";
    EXPECT_EQ(R().profileNames, Lines{".Default"});
    R().userValidation = true;
    Save();
}

// ---- Profile selection and time restriction ----

TEST_F(SettingsModelTest, SelectingAProfileShowsItsDataAndMarksNothing)
{
    GivenProfiles({"alice", "bob"});
    Given({{"bob", {"LockPwd=bob's", "LeftTimeBound=0.25", "RightTimeBound=0.75", "TimeLimit=1"}}});
    Load();
    EXPECT_EQ(R().profileNames, (Lines{"alice", "bob", ".Default"}));
    EXPECT_FALSE(R().selectedPasswordEnabled);
    EXPECT_FALSE(R().hoursEnabled);
    EXPECT_FALSE(R().timeLimitEnabled);
    // An expired time belongs to the current profile, alice. Selecting bob, whose section has a
    // limit of its own, must not clear it.
    lockState.timeExpired = true;
    events.clear();

    R().selectedProfile = "bob";
    Model().SelectProfile();

    EXPECT_EQ(R().selectedPassword, "bob's");
    EXPECT_EQ(R().hoursStart, 0.25);
    EXPECT_EQ(R().hoursStop, 0.75);
    EXPECT_TRUE(R().timeLimit);
    EXPECT_TRUE(R().selectedPasswordEnabled && R().hoursEnabled && R().timeLimitEnabled);
    EXPECT_TRUE(R().loaded);
    EXPECT_FALSE(R().modified);
    // Filling the page changes its controls, and their events would normally mark the record as
    // modified. None of that may get through, or just looking at a profile would ask the user to
    // save.
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(lockState.timeExpired) << "another profile's restriction is not the current one";
    EXPECT_FALSE(R().currentTimeLimit);

    // Editing the selected profile's restriction does mark.
    R().hoursStart = 0.3;
    Model().TimeRestrictionChanged();
    EXPECT_TRUE(R().modified);
    EXPECT_EQ(events, Lines{"status bar"});
    EXPECT_EQ(R().currentHoursStart, 0);
}

TEST_F(SettingsModelTest, SelectingNothingDoesNothing)
{
    Given({});
    Load();
    // The load has used the file already, so the log is emptied to show that selecting nothing
    // does not even open it.
    files.ClearCalls();
    R().selectedProfile = "";
    Model().SelectProfile();
    EXPECT_TRUE(files.Calls().empty());
    EXPECT_FALSE(R().hoursEnabled);
}

TEST_F(SettingsModelTest, FailedSelectionLeavesEditsUnmarked)
{
    Given({{"bob", {"RightTimeBound=x"}}});
    Load();
    R().selectedProfile = "bob";
    // The failure leaves loaded false, as a failed load does. The page may be only partly filled
    // at that point, so edits are not marked until something loads completely again.
    EXPECT_THROW(Model().SelectProfile(), store::ConversionError);
    EXPECT_FALSE(R().loaded);
    Model().MarkModified();
    EXPECT_FALSE(R().modified);
}

// The check box's click runs the restriction handler also when a load or a selection sets
// it; the running hours still follow the file alone: a load reads the current profile's, a
// selection leaves them, and neither ends a running grace.
struct CheckBoxCase {
    const char* label;
    std::string selected;
    // Together with what the file holds, this decides whether the box changes, and so whether its
    // click handler has anything to react to.
    bool checkedBefore;
};

class CheckBoxEvent : public SettingsModelTest, public ::testing::WithParamInterface<CheckBoxCase> {};

TEST_P(CheckBoxEvent, LeavesTheRunningHoursToTheFile)
{
    Given({{"alice", {"LeftTimeBound=0.25", "RightTimeBound=0.75", "TimeLimit=1"}},
           {"bob", {"LeftTimeBound=0.125", "RightTimeBound=0.5", "TimeLimit=0"}}});
    for (const bool viaLoad : {true, false}) {
        SCOPED_TRACE(viaLoad ? "load" : "selection");
        config::SettingsModel& model = Fresh();
        config::Settings& r = model.Record();
        if (!viaLoad)
            model.ReloadSettings();
        r.selectedProfile = GetParam().selected;
        r.timeLimit = GetParam().checkedBefore;
        // 0.9 appears nowhere in the file, and the limit is set to off while alice's section says
        // on. After a load these have to be alice's 0.25, 0.75 and on; after a selection they have
        // to be untouched, whoever was selected.
        r.currentHoursStart = r.currentHoursStop = 0.9;
        r.currentTimeLimit = false;
        // Stands for a grace that is running. It has to survive both ways, since neither a load
        // nor a selection is the administrator's decision to change the hours.
        lockState.timeExpired = true;
        events.clear();

        if (viaLoad) {
            model.ReloadSettings();
        } else {
            model.SelectProfile();
        }

        EXPECT_TRUE(lockState.timeExpired);
        EXPECT_FALSE(r.modified);
        EXPECT_EQ(events, (viaLoad ? Lines{"hotkey 0", "status bar"} : Lines{}));
        EXPECT_EQ(r.currentHoursStart, viaLoad ? 0.25 : 0.9);
        EXPECT_EQ(r.currentHoursStop, viaLoad ? 0.75 : 0.9);
        EXPECT_EQ(r.currentTimeLimit, viaLoad);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckBoxEvent,
                         ::testing::Values(CheckBoxCase{"CurrentProfileChanged", "alice", false},
                                           CheckBoxCase{"CurrentProfileUnchanged", "alice", true},
                                           CheckBoxCase{"OtherProfileChanged", "bob", true},
                                           CheckBoxCase{"CurrentProfileOtherCase", "Alice", false}),
                         [](const auto& info) { return std::string(info.param.label); });

// The Admin page's controls can be set by another program: an edit of the current profile's
// restriction is only marked, and counts once the administrator saves it.
TEST_F(SettingsModelTest, RestrictionEditsOfTheCurrentProfileCountOnlyOnceSaved)
{
    Given({{"alice", {"LeftTimeBound=0.25", "RightTimeBound=0.5", "TimeLimit=1"}}});
    Load();
    R().selectedProfile = "alice";
    Model().SelectProfile();
    lockState.timeExpired = true;
    // 8:00 to 16:00 without a limit, where the file says 6:00 to 12:00 with one. All three values
    // differ, so a single one taken over early would be noticed.
    R().hoursStart = 45000 + 8.0 / 24;
    R().hoursStop = 45000 + 16.0 / 24;
    R().timeLimit = false;
    Model().TimeRestrictionChanged();
    EXPECT_TRUE(R().modified);
    EXPECT_EQ(R().currentHoursStart, 0.25);
    EXPECT_EQ(R().currentHoursStop, 0.5);
    EXPECT_TRUE(R().currentTimeLimit);
    EXPECT_TRUE(lockState.timeExpired) << "an unsaved edit ended the grace";

    Save();
    EXPECT_EQ(Stored("alice", "TimeLimit"), "0");
    EXPECT_EQ(R().currentHoursStart, 8.0 / 24);
    EXPECT_EQ(R().currentHoursStop, 16.0 / 24);
    EXPECT_FALSE(R().currentTimeLimit);
    // The hours saved for the current profile differ from those that ran, so the old verdict that
    // time is up no longer applies and is cleared. Saving the same hours again does not clear it,
    // as the next test shows.
    EXPECT_FALSE(lockState.timeExpired) << "the saved hours are judged afresh";
}

// A save can be asked for from outside (its command posted to the hidden window): saving the
// hours that run, or another profile's, leaves the running grace and hours alone.
TEST_F(SettingsModelTest, SavingTheRunningHoursAgainOrAnotherProfilesKeepsTheGrace)
{
    // Bounds with digits below the millisecond, as a hand-edited file may hold them.
    Given({{"alice", {"LeftTimeBound=0.708333333333333", "RightTimeBound=0.2", "TimeLimit=1"}},
           {"bob", {"LeftTimeBound=0.125", "RightTimeBound=0.5", "TimeLimit=1"}}});
    for (const char* selected : {"alice", "bob"}) {
        SCOPED_TRACE(selected);
        Fresh().ReloadSettings();
        R().selectedProfile = selected;
        Model().SelectProfile();
        // Adding the date costs the last digits, so the value saved is not the identical double
        // that was loaded. The model still has to see these as the hours already running;
        // comparing them bit by bit would end the grace.
        R().hoursStart = 45000 + TimeOfDay(R().hoursStart);  // the picker's date added
        if (std::string(selected) == "bob")
            R().timeLimit = false;
        lockState.timeExpired = true;
        Save();
        EXPECT_TRUE(lockState.timeExpired);
        EXPECT_TRUE(R().currentTimeLimit);
        // 1e-8 of a day is just under a millisecond, which leaves room for what the picker's date
        // costs but not for a real change of the hours.
        EXPECT_NEAR(R().currentHoursStart, 0.708333333333333, 1e-8);
        EXPECT_EQ(R().currentHoursStop, 0.2);
    }
}

TEST_F(SettingsModelTest, ModifyMarksOnlyOnceLoaded)
{
    // This call also creates the model. Before any load there is nothing to save, so the edit
    // neither sets the flag nor updates the status bar.
    Model().MarkModified();
    EXPECT_FALSE(R().modified);
    EXPECT_TRUE(events.empty());
    Given({});
    Load();
    events.clear();
    Model().MarkModified();
    EXPECT_TRUE(R().modified);
    EXPECT_EQ(events, Lines{"status bar"});
}

// ---- Passwords ----

struct PasswordCase {
    const char* label;
    std::string selected;
    PasswordButton button;
    std::optional<std::pair<std::string, std::string>> typed;  // none: cancelled
    // Afterwards: what each button's stored form unlocks ("" none), and the outcome.
    std::string own;
    // Both expectations use the same three forms: "unchanged" for the stored text as it was, an
    // empty string for no password, and anything else for a password that the new hash has to
    // accept.
    std::string adminPage;
    bool modified;
    bool warned;
};

class SetPassword : public SettingsModelTest, public ::testing::WithParamInterface<PasswordCase> {};

// What the dialog's fields hold when a password is already set. Leaving both as they are keeps the
// password; this text is shown because the real one cannot be recovered from its hash.
const std::string kKeep = store::kPasswordPlaceholder;

TEST_P(SetPassword, ChangesTheRightButtons)
{
    const PasswordCase& c = GetParam();
    Given({{"alice", {"LockPwd=" + store::HashPassword("alice-old", kFast)}},
           {"bob", {"LockPwd=" + store::HashPassword("bob-old", kFast)}}});
    Load();
    R().selectedProfile = c.selected;
    Model().SelectProfile();
    // Taken before the change, because "unchanged" means the identical text. A new hash of the
    // same password would have another salt and so count as a change.
    const std::string ownBefore = R().lockPassword;
    const std::string adminBefore = R().selectedPassword;
    typed = c.typed;
    events.clear();

    Model().ChangePassword(c.button, "Set Password");

    // A new password has to be stored in hashed form and also accept what was typed. Checking just
    // the second would let a password kept as plain text pass.
    const auto unlocks = [](const std::string& stored, const std::string& expected, const std::string& before) {
        if (expected == "unchanged")
            return stored == before;
        if (expected.empty())
            return stored.empty();
        return store::IsHashForm(stored) && store::VerifyPassword(stored, expected);
    };
    EXPECT_TRUE(unlocks(R().lockPassword, c.own, ownBefore)) << R().lockPassword;
    EXPECT_TRUE(unlocks(R().selectedPassword, c.adminPage, adminBefore)) << R().selectedPassword;
    EXPECT_EQ(R().modified, c.modified);
    // The prompt is recorded in each case, even when it is cancelled. A warning comes when the two
    // entries differ, and the status bar follows only a real change, so the two do not occur
    // together.
    Lines expected = {"prompt Set Password|Enter password:|Confirm password:|" + kKeep + "|" + kKeep};
    if (c.warned)
        expected.push_back("box The same password must be entered twice.|Warning|48");
    if (c.modified)
        expected.push_back("status bar");
    EXPECT_EQ(events, expected);
    // When alice is both the current and the selected profile, the two buttons stand for one
    // password. Hashing it twice would give two salts, and the two fields would then disagree
    // about what to save.
    if (c.own != "unchanged" && c.adminPage != "unchanged") {
        EXPECT_EQ(R().lockPassword, R().selectedPassword) << "one stored form for both";
    }
}

// "new" and "New" differ, so letter case counts. Clearing just one of the two placeholder fields
// is a mismatch and changes nothing; clearing both removes the password.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetPassword,
    ::testing::Values(
        PasswordCase{"OwnWithOtherSelected", "bob", PasswordButton::Own, std::pair{"new", "new"}, "new", "unchanged",
                     true, false},
        PasswordCase{"AdminPageWithOtherSelected", "bob", PasswordButton::AdminPage, std::pair{"new", "new"},
                     "unchanged", "new", true, false},
        PasswordCase{"OwnWithCurrentSelected", "alice", PasswordButton::Own, std::pair{"new", "new"}, "new", "new",
                     true, false},
        PasswordCase{"AdminPageWithCurrentSelected", "alice", PasswordButton::AdminPage, std::pair{"new", "new"}, "new",
                     "new", true, false},
        PasswordCase{"Cancelled", "alice", PasswordButton::Own, std::nullopt, "unchanged", "unchanged", false, false},
        PasswordCase{"Differ", "alice", PasswordButton::Own, std::pair{"new", "New"}, "unchanged", "unchanged", false,
                     true},
        PasswordCase{"PlaceholderKept", "alice", PasswordButton::Own, std::pair{kKeep, kKeep}, "unchanged", "unchanged",
                     false, false},
        PasswordCase{"OnePlaceholderCleared", "bob", PasswordButton::Own, std::pair{kKeep, ""}, "unchanged",
                     "unchanged", false, true},
        PasswordCase{"ClearedRemoves", "bob", PasswordButton::Own, std::pair{"", ""}, "", "unchanged", true, false},
        PasswordCase{"ClearedRemovesBoth", "alice", PasswordButton::AdminPage, std::pair{"", ""}, "", "", true, false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(SettingsModelTest, PasswordDialogStartsEmptyWithoutAPasswordAndThePlaceholderIsThenAPassword)
{
    Given({});
    Load();
    typed = std::pair{kKeep, kKeep};
    Model().ChangePassword(PasswordButton::Own, "Set Password");
    // The load has recorded the hot key and the status bar first, so the prompt is the third
    // event. Without a password both fields start empty, and typing the placeholder's text is then
    // taken literally.
    EXPECT_EQ(events.at(2), "prompt Set Password|Enter password:|Confirm password:||");
    EXPECT_TRUE(store::VerifyPassword(R().lockPassword, kKeep));
    EXPECT_TRUE(R().modified);
}

TEST_F(SettingsModelTest, OlderPlainPasswordsUnlockUntilTheSaveHashesThem)
{
    GivenProfiles({"alice", "bob"});
    Given({{"", {"Admin=alice"}},
           {"alice", {"ProfileName=alice", "LockPwd=alice-plain"}},
           {"bob", {"LockPwd=bob-plain"}}});
    Load();
    EXPECT_EQ(lockState.adminPassword, "alice-plain");
    EXPECT_TRUE(store::VerifyPassword(R().lockPassword, "alice-plain"));

    // Bob goes first, so his round saves two different profiles at once. In the second round alice
    // is on both buttons and has been hashed already, which must leave her password working and
    // both fields equal.
    for (const std::string selected : {"bob", "alice"}) {
        SCOPED_TRACE(selected);
        R().selectedProfile = selected;
        Model().SelectProfile();
        Save();
        const std::string own = *Stored("alice", "LockPwd");
        const std::string page = *Stored(selected, "LockPwd");
        EXPECT_TRUE(store::IsHashForm(own));
        EXPECT_TRUE(store::VerifyPassword(own, "alice-plain"));
        EXPECT_TRUE(store::VerifyPassword(page, selected + "-plain"));
        EXPECT_EQ(R().lockPassword, own);
        EXPECT_EQ(R().selectedPassword, page);
        // Alice is the administrator named in the file, so the lock has to follow her new stored
        // form.
        EXPECT_EQ(lockState.adminPassword, own);
    }

    // A hash already stored is written as it stands.
    const std::string hash = R().lockPassword;
    Save();
    EXPECT_EQ(Stored("alice", "LockPwd"), hash);
}

TEST_F(SettingsModelTest, SamePlainPasswordOfTwoProfilesGetsTwoSalts)
{
    // Equal plain passwords of two different profiles are hashed separately. One shared hash would
    // show in the file that the two are the same.
    Given({{"alice", {"ProfileName=alice", "LockPwd=same"}}, {"bob", {"LockPwd=same"}}});
    Load();
    R().selectedProfile = "bob";
    Model().SelectProfile();
    Save();
    EXPECT_TRUE(store::VerifyPassword(*Stored("bob", "LockPwd"), "same"));
    EXPECT_NE(Stored("bob", "LockPwd"), Stored("alice", "LockPwd"));
}

TEST_F(SettingsModelTest, OlderPlainPasswordOnBothButtonsGetsOneHash)
{
    Given({{"alice", {"ProfileName=alice", "LockPwd=plain"}}});
    Load();
    // Here both fields belong to the same profile, so they have to end up with one hash. Compare
    // the test before this one, where the two fields belong to different profiles.
    R().selectedProfile = "alice";
    Model().SelectProfile();
    Save();
    EXPECT_TRUE(store::IsHashForm(R().lockPassword));
    EXPECT_EQ(R().selectedPassword, R().lockPassword);
    EXPECT_EQ(Stored("alice", "LockPwd"), R().lockPassword);
}

TEST_F(SettingsModelTest, HiddenAdminTabSaveUpgradesOnlyTheOwnPassword)
{
    // No user profiles are registered, so bob's password as administrator is the one in
    // ".Default". Alice does not see the Admin tab, and her save must leave that plain value as it
    // is, in the file and in the lock.
    Given({{"", {"Admin=bob"}}, {"alice", {"LockPwd=plain"}}, {".Default", {"LockPwd=bob-plain"}}});
    Load();
    Save();
    EXPECT_TRUE(store::VerifyPassword(*Stored("alice", "LockPwd"), "plain"));
    EXPECT_TRUE(store::IsHashForm(*Stored("alice", "LockPwd")));
    EXPECT_EQ(Stored(".Default", "LockPwd"), "bob-plain");
    EXPECT_EQ(lockState.adminPassword, "bob-plain");
}

// ---- Upgrading a password once it is verified ----

TEST_F(SettingsModelTest, VerifiedPasswordIsRehashedInItsOneValueOnly)
{
    using config::PasswordOwner;
    // The costs lie around the one asked for, kFast = 3: here 2, then 3 and 5, and for bob 1. A
    // hash is replaced when its cost is lower; an equal or higher one stays.
    const std::string cheap = store::HashPassword("alice-pw", kFast - 1);
    const std::string current = store::HashPassword("alice-pw", kFast);
    const std::string dearer = store::HashPassword("alice-pw", kFast + 2);
    const std::string bobCheap = store::HashPassword("bob-pw", 1);
    struct Case {
        const char* what;
        std::string admin;
        std::string alice, bob;  // "LockPwd" of each in the file
        PasswordOwner owner;
        // The stored form the check was made against. It may be out of date: in one case the file
        // already holds a different value, and then nothing may be written over it.
        std::string stored, typed;  // what the check compared
        const char* rewritten;      // section whose "LockPwd" must change; "" none
    };
    // clang-format off
    const Case cases[] = {
        {"own plain value", "", "alice-pw", bobCheap, PasswordOwner::Profile, "alice-pw", "alice-pw", "alice"},
        {"own cheaper hash", "", cheap, bobCheap, PasswordOwner::Profile, cheap, "alice-pw", "alice"},
        {"own hash at the cost asked for", "", current, bobCheap, PasswordOwner::Profile, current, "alice-pw", ""},
        {"own dearer hash", "", dearer, bobCheap, PasswordOwner::Profile, dearer, "alice-pw", ""},
        {"administrator's cheaper hash", "bob", cheap, bobCheap, PasswordOwner::Administrator, bobCheap, "bob-pw",
         "bob"},
        {"administrator's plain value", "bob", cheap, "bob-pw", PasswordOwner::Administrator, "bob-pw", "bob-pw",
         "bob"},
        {"administrator's, none named any more", "", cheap, "bob-pw", PasswordOwner::Administrator, "bob-pw",
         "bob-pw", ""},
        {"file saved with another value since", "", current, bobCheap, PasswordOwner::Profile, cheap, "alice-pw", ""},
        {"own plain value, administrator herself", "alice", "alice-pw", bobCheap, PasswordOwner::Profile,
         "alice-pw", "alice-pw", "alice"},
    };
    // clang-format on
    GivenProfiles({"alice", "bob"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Builds the file from two passwords with everything else fixed. It serves twice: once for
        // the starting file, and once for the expected result with the values found afterwards.
        const auto file = [&](const std::string& alice, const std::string& bob) {
            return Ini{{"", {"Admin=" + c.admin, "HotKey=0"}},
                       {"alice", Join({"ProfileName=alice", "LockPwd=" + alice}, kOwnOptions)},
                       {"bob", {"LockPwd=" + bob, "LeftTimeBound=0.25", "TimeLimit=1"}}};
        };
        Given(file(c.alice, c.bob));
        Fresh().ReloadSettings();
        R().selectedProfile = "bob";
        Model().SelectProfile();
        const std::string adminBefore = lockState.adminPassword;
        // The raw content, so that "nothing rewritten" means the identical file and not just equal
        // passwords.
        const std::string before = files.Content(kFile);

        Model().PasswordVerified(c.owner, c.stored, c.typed);

        const std::string alice = *Stored("alice", "LockPwd");
        const std::string bob = *Stored("bob", "LockPwd");
        const std::string rewritten = c.rewritten;
        if (rewritten.empty()) {
            EXPECT_EQ(files.Content(kFile), before);
            EXPECT_EQ(lockState.adminPassword, adminBefore);
            continue;
        }
        const std::string& value = rewritten == "alice" ? alice : bob;
        const auto parsed = store::ParsePasswordHash(value);
        ASSERT_TRUE(parsed.has_value()) << value;
        // The new hash has the cost that is configured now, not the one of the value it replaces.
        EXPECT_EQ(parsed->iterations, kFast);
        EXPECT_TRUE(store::VerifyPassword(value, c.typed));
        // The password of the other profile has to be the text the case started with, even if it
        // is plain or cheaply hashed too: just the one that was typed is known.
        EXPECT_EQ(rewritten == "alice" ? bob : alice, rewritten == "alice" ? c.bob : c.alice);
        // Byte for byte the file it was, but for that one value.
        const std::string after = files.Content(kFile);
        // Overwrites the file with the expected content, which is why the actual content was
        // copied first. The comparison then also covers the order of lines and the settings that
        // have nothing to do with passwords.
        Given(file(alice, bob));
        EXPECT_EQ(after, files.Content(kFile));
        // What holds the old value in memory now holds the new one.
        if (rewritten == "alice") {
            EXPECT_EQ(R().lockPassword, value);
        } else {
            EXPECT_EQ(R().selectedPassword, value);
        }
        // When the rewritten profile is the administrator's, the lock holds that value too. Left
        // with the old one, it would no longer match the file.
        if (c.admin == rewritten) {
            EXPECT_EQ(lockState.adminPassword, value);
        }
        EXPECT_FALSE(R().modified) << "a rehash is no edit of the user's";
    }
}

}  // namespace

// ---- Through the Vardex service, here its request handler in this process ----

class ThroughService : public SettingsModelTest {
protected:
    // Requests travel in their wire form and the answer comes back the same way.
    void ServedFor(const service::Peer& peer)
    {
        // Sets up the service side over the same files, so Stored sees what the service wrote. The
        // peer is who the service takes the caller for, independent of the user name in the
        // window's environment; tests set the two apart on purpose. Call this before the model is
        // made.
        serviceEnv.dataDirectory = "C:\\Vardex\\";
        serviceEnv.files = files;
        serviceEnv.passwordIterations = kFast;
        serviceEnv.profileOf = [](const std::string& user) { return user; };
        env.sendToService = [this, peer](const std::string& text) {
            ++requests;
            service::Request request;
            // EXPECT and not ASSERT, because ASSERT returns without a value and this function has
            // to return the answer's text.
            EXPECT_TRUE(service::ParseRequest(text, request));
            return service::FormatAnswer(service::HandleSettingsRequest(peer, request, serviceEnv));
        };
    }

    service::SettingsServiceEnvironment serviceEnv;
    // Counts the requests of a test, so that it can demand that a whole save goes out as one, or
    // that nothing was sent at all.
    int requests = 0;
};

TEST_F(ThroughService, ASaveOfTheOwnOptionsReachesTheFileInOneRequest)
{
    GivenProfiles({"alice", "bob"});
    // Bob is the administrator, so alice sends nothing but her own options, which the service lets
    // her change.
    Given({{"", {"HotKey=16465", "Admin=bob"}}, {"alice", {"ProfileName=alice", "TimeOut=30", "TimeLimit=1"}}});
    ServedFor({"alice", "alice", false});
    Load();
    R().timeOutText = "45";
    R().scrollText = {"mine"};
    R().modified = true;
    Save();
    // Everything in one request means the service takes the whole save or refuses the whole save.
    // The load before it sent nothing, as it reads the file directly here.
    EXPECT_EQ(1, requests);
    EXPECT_EQ(Stored("alice", "TimeOut"), "45");
    EXPECT_EQ(StoredList("alice", "Text"), Lines{"mine"});
    EXPECT_EQ(Stored("alice", "TimeLimit"), "1");
    EXPECT_EQ(files.Paths(), Lines{kFile}) << "no temporary file left";
    EXPECT_FALSE(R().modified);
}

TEST_F(ThroughService, ARefusedSaveWritesNothingAndKeepsTheEdits)
{
    // The window believes its user is alice, the administrator; Windows says mallory.
    GivenProfiles({"alice", "bob"});
    Given({{"", {"HotKey=16465", "Admin=alice"}},
           {"alice", {"ProfileName=alice", "LockPwd=alice's", "TimeOut=30"}},
           {"bob", {"ProfileName=bob", "TimeLimit=1"}}});
    ServedFor({"mallory", "alice", false});
    const std::string before = files.Content(kFile);
    const std::string adminPassword = "admin's before";
    lockState.adminPassword = adminPassword;
    R().selectedProfile = "bob";
    Load();
    ASSERT_TRUE(R().adminTabVisible);
    // The load has just put alice's password into the lock, so the marker value is set again. If
    // it is still there at the end, the refused save did not touch the lock.
    lockState.adminPassword = adminPassword;
    // The timeout is one of the profile's ordinary options and is missing from the refused list
    // below. It is not written either, because one refused change turns down the whole request.
    R().timeOutText = "45";
    R().hotKey = 1;
    R().timeLimit = false;
    R().modified = true;
    try {
        Save();
        FAIL() << "saved";
    } catch (const service::ChangesRefused& e) {
        // The plain-text password hashed for the save is the administrator's (alice shares her
        // profile with mallory); bob's bounds the file lacks are changes too.
        EXPECT_EQ(e.Refused(), (Lines{"[] HotKey", "[alice] LockPwd", "[bob] TimeLimit", "[bob] LeftTimeBound",
                                      "[bob] RightTimeBound"}));
    }
    // A refusal leaves the file as it was and also the record, with the edits still marked, so the
    // user can see them and try again.
    EXPECT_EQ(files.Content(kFile), before);
    EXPECT_EQ(R().timeOutText, "45");
    EXPECT_EQ(R().hotKey, 1);
    EXPECT_FALSE(R().timeLimit);
    EXPECT_EQ(R().lockPassword, "alice's") << "not the hash made for the save";
    EXPECT_TRUE(R().modified);
    EXPECT_EQ(lockState.adminPassword, adminPassword);
}

// Where the service keeps the file from users, the model reads it through the service: no
// password reaches the program, a save never touches one it did not change, and a new one set
// in the dialog is saved as always.
TEST_F(ThroughService, PasswordsStayWithTheServiceAndASaveKeepsThem)
{
    GivenProfiles({"alice", "bob"});
    // Stored as hashes, so that the file's text can be compared exactly after the save.
    const std::string own = store::HashPassword("alice's", kFast);
    const std::string boss = store::HashPassword("bob's", kFast);
    Given({{"", {"HotKey=16465", "Admin=bob"}},
           {"alice", {"ProfileName=alice", "LockPwd=" + own, "TimeOut=30"}},
           {"bob", {"ProfileName=bob", "LockPwd=" + boss}}});
    ServedFor({"alice", "alice", false});
    // From here on the model reads through the service, while Stored still opens the file
    // directly. That way the test sees both what the program is told and what the file really
    // holds.
    config::SettingsFromService throughService(kFile, env.sendToService, files);
    env.files = throughService;
    Fresh().ReloadSettings();
    // The program gets a marker in place of each password. It counts as a password being set, but
    // does not verify, not even against its own text.
    EXPECT_EQ(R().lockPassword, service::kHiddenPassword);
    EXPECT_EQ(lockState.adminPassword, service::kHiddenPassword);
    EXPECT_TRUE(store::HasPassword(R().lockPassword)) << "the program must know a password is set";
    EXPECT_FALSE(store::VerifyPassword(R().lockPassword, service::kHiddenPassword));

    // An edit of something else: both hashes stay as they were.
    R().timeOutText = "45";
    R().modified = true;
    Save();
    EXPECT_EQ(Stored("alice", "TimeOut"), "45");
    // The save held the marker and not the hash. Writing it back would replace the real password,
    // so a value the user did not change has to be left out.
    EXPECT_EQ(Stored("alice", "LockPwd"), own);
    EXPECT_EQ(Stored("bob", "LockPwd"), boss);

    // A new password from the dialog goes to the file as its hash.
    typed = std::make_pair(std::string("new one"), std::string("new one"));
    Model().ChangePassword(config::PasswordButton::Own, "Vardex");
    Save();
    EXPECT_TRUE(store::VerifyPassword(*Stored("alice", "LockPwd"), "new one"));
    EXPECT_EQ(Stored("bob", "LockPwd"), boss);
    // After the next load the new password, too, is seen only as the marker.
    Load();
    EXPECT_EQ(R().lockPassword, service::kHiddenPassword);

    // No answer from the service: the settings cannot be read, as an unreadable file.
    env.sendToService = [](const std::string&) -> std::string { throw std::runtime_error("gone"); };
    config::SettingsFromService unanswered(kFile, env.sendToService, files);
    env.files = unanswered;
    EXPECT_THROW(Fresh().ReloadSettings(), platform::FileError);
}

TEST_F(ThroughService, AnOlderPasswordIsUpgradedByTheServiceAndTheRecordFollows)
{
    Given({{"", {"Admin="}}, {"alice", {"ProfileName=alice", "LockPwd=alice's"}}});
    ServedFor({"alice", "alice", false});
    Load();
    service::GuardEnvironment guardEnv;
    guardEnv.dataDirectory = serviceEnv.dataDirectory;
    guardEnv.files = files;
    guardEnv.passwordIterations = kFast;
    // The guard asks for the time; a fixed clock keeps the test independent of how long it runs.
    guardEnv.clock = [] { return std::uint64_t{0}; };
    service::PasswordGuard guard(guardEnv);

    // A wrong password changes nothing, and a client that did not see the password typed
    // takes nothing into its record.
    const std::string before = files.Content(kFile);
    EXPECT_EQ(service::CheckAnswer::Kind::Wrong, guard.Check("alice", "guess").kind);
    EXPECT_EQ(files.Content(kFile), before);
    // The right stored form but the wrong typed text. The model checks the pair itself and takes
    // nothing over when they do not match.
    Model().PasswordVerified(config::PasswordOwner::Profile, "alice's", "guess");
    EXPECT_EQ(R().lockPassword, "alice's");

    // The service replaces the stored form on the right password; the record follows, and
    // sends nothing.
    EXPECT_EQ(service::CheckAnswer::Kind::Profile, guard.Check("alice", "alice's").kind);
    const std::string stored = *Stored("alice", "LockPwd");
    EXPECT_TRUE(store::IsHashForm(stored));
    EXPECT_TRUE(store::VerifyPassword(stored, "alice's"));
    // The guard has already replaced the plain value in the file. The model reads the new form
    // from there; no request is needed, which the count of 0 confirms.
    Model().PasswordVerified(config::PasswordOwner::Profile, "alice's", "alice's");
    EXPECT_EQ(R().lockPassword, stored);
    EXPECT_EQ(0, requests);

    // A later save keeps the stronger form.
    R().timeOutText = "45";
    R().modified = true;
    Save();
    EXPECT_EQ(*Stored("alice", "LockPwd"), stored);
}

// ---- Accounts known by SID

namespace {

// The first two accounts differ in their last number alone, which is enough to make them different
// accounts with sections of their own.
const std::string kWineSid = "S-1-5-21-0-0-0-1000";
const std::string kOtherSid = "S-1-5-21-0-0-0-1001";
const std::string kAzureSid = "S-1-12-1-11-22-33-44";

// Runs the model with accounts that are known by SID: a section bears the SID as its name, and the
// readable name is kept inside it. Unlike in the profile tests above, an account without a
// password or hours of its own gets those of ".Default" too, not just the options.
class AccountsTest : public SettingsModelTest {
protected:
    AccountsTest()
    {
        Become(kWineSid, "wineuser", false);
        // Turns a name from an older "Admin=" line into the SID that the account's section is
        // named by. A name it does not know gives an empty string.
        env.adminSectionOf = [](const std::string& name) {
            return name == "wineuser" ? kWineSid : name == "other" ? kOtherSid : std::string();
        };
        env.logonAccounts = [] {
            return std::vector<platform::Account>{{kWineSid, "wineuser", false}, {kOtherSid, "OFFICE\\other", false}};
        };
    }
    // Changes who is logged on. A model that already exists keeps running as the account before,
    // so tests call Fresh() or make their first Load after it.
    void Become(const std::string& sid, const std::string& name, bool member)
    {
        env.currentProfile = sid;
        env.currentUserName = name;
        env.administratorsMember = member;
    }
    // Copies a real settings file from the disk into the in-memory one. The folder comes from the
    // build as a string literal, joined to the file name by the compiler.
    void GivenRelease() { files.Put(kFile, platform::SystemFiles().ReadAll(VARDEX_TEST_DATA_DIR "/release_nt.dat")); }
};

// The file the release before sections per account wrote on Windows NT, where every account
// was ".Default": password "release-secret", hours 9:00 to 17:00 on, "Admin=wineuser".
TEST_F(AccountsTest, AFileOfThePreviousReleaseKeepsEveryAccountAsProtectedAsItWas)
{
    GivenRelease();
    struct Case {
        const char* label;
        std::string sid;
        std::string name;
        bool member;
        bool administrator;
    };
    // Four kinds of account run on the same ".Default" values. They differ only in whether the
    // Admin tab shows: for the account that "Admin=" names, and for any member of Administrators,
    // named or not.
    const Case cases[] = {
        {"the account named in Admin", kWineSid, "wineuser", false, true},
        {"a standard account", kOtherSid, "other", false, false},
        {"an Azure AD account", kAzureSid, "AzureAD\\dana", false, false},
        {"a member of Administrators", "S-1-5-21-0-0-0-500", "Administrator", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Become(c.sid, c.name, c.member);
        Fresh().ReloadSettings();
        EXPECT_TRUE(store::VerifyPassword(R().lockPassword, "release-secret"));
        // An empty password must not unlock. It would if the model looked for the account's own
        // section, found none and took that as no password.
        EXPECT_FALSE(store::VerifyPassword(R().lockPassword, ""));
        EXPECT_TRUE(store::VerifyPassword(lockState.adminPassword, "release-secret"));
        EXPECT_TRUE(R().currentTimeLimit);
        EXPECT_EQ(R().currentHoursStart, 0.375);
        EXPECT_NEAR(R().currentHoursStop, 17.0 / 24, 1e-9);
        EXPECT_EQ(R().timeOutText, "120");
        EXPECT_EQ(R().scrollText, Lines{"Released text"});
        EXPECT_EQ(R().adminTabVisible, c.administrator);
    }
}

TEST_F(AccountsTest, AnAccountsOwnSaveKeepsTheDefaultPasswordAndLeavesTheHoursToDefault)
{
    GivenRelease();
    Become(kOtherSid, "other", false);
    Load();
    R().timeOutText = "300";
    Save();

    EXPECT_EQ(Stored(kOtherSid, "Name"), "other");
    EXPECT_EQ(Stored(kOtherSid, "TimeOut"), "300");
    // The hours were not this user's to save, so the key is not written. Copying the ".Default"
    // hours into the section would cut the account off from later changes made there.
    EXPECT_EQ(Stored(kOtherSid, "TimeLimit"), std::nullopt);
    EXPECT_EQ(Stored(".Default", "TimeOut"), "120");
    Fresh().ReloadSettings();
    EXPECT_TRUE(store::VerifyPassword(R().lockPassword, "release-secret"));
    EXPECT_TRUE(R().currentTimeLimit) << "its own save does not take the account out of the hours";
    EXPECT_EQ(R().timeOutText, "300");
}

TEST_F(AccountsTest, EachAccountRunsOnItsOwnSectionByItsSid)
{
    // The two bobs share the last number 1107 and the short name but come from different domains,
    // so neither the name nor the end of the SID may decide which section is used.
    const std::string kDomainBob = "S-1-5-21-5-5-5-1107";
    const std::string kLocalBob = "S-1-5-21-0-0-0-1107";
    Given({{"", {"Admin=" + kWineSid}},
           {".Default", {"ProfileName=.Default", "LockPwd=default's", "TimeLimit=0", "TimeOut=600"}},
           {kWineSid,
            {"Name=old name", "ProfileName=x", "LockPwd=wine's", "TimeLimit=1", "LeftTimeBound=0.25", "TimeOut=30"}},
           {kDomainBob, {"Name=OFFICE\\bob", "LockPwd=office bob's"}},
           {kLocalBob, {"Name=bob", "LockPwd=local bob's", "TimeLimit=1", "LeftTimeBound=0.5"}}});
    struct Case {
        const char* label;
        std::string sid;
        std::string name;
        std::string password;
        bool timeLimit;
        double start;
        std::string timeOut;
    };
    // Each value falls back to ".Default" on its own. The domain's bob has his own password but no
    // hours and gets "TimeLimit=0" from there; neither bob has a ProfileName line, so their
    // timeout is 600. The renamed account is still found, because the SID and not the "Name=" line
    // picks the section.
    const Case cases[] = {
        {"renamed since its section was written", kWineSid, "new name", "wine's", true, 0.25, "30"},
        {"bob of a domain", kDomainBob, "OFFICE\\bob", "office bob's", false, 0, "600"},
        {"bob of this PC", kLocalBob, "bob", "local bob's", true, 0.5, "600"},
        {"no section of its own", kOtherSid, "other", "default's", false, 0, "600"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Become(c.sid, c.name, false);
        Fresh().ReloadSettings();
        EXPECT_EQ(R().lockPassword, c.password);
        EXPECT_EQ(R().currentTimeLimit, c.timeLimit);
        EXPECT_EQ(R().currentHoursStart, c.start);
        EXPECT_EQ(R().timeOutText, c.timeOut);
        EXPECT_EQ(R().adminTabVisible, c.sid == kWineSid);
        EXPECT_EQ(lockState.adminPassword, "wine's");
    }
}

TEST_F(AccountsTest, WithAdminEmptyOnlyMembersOfAdministratorsSeeTheAdminPage)
{
    Given({{"", {"Admin="}}, {".Default", {"LockPwd=default's"}}});
    Load();
    // Where accounts are known by SID, an empty "Admin=" does not open the tab to everyone, as it
    // does for profiles above. Being a member of Administrators decides instead.
    EXPECT_FALSE(R().adminTabVisible);
    EXPECT_TRUE(R().profileNames.empty());
    Become(kWineSid, "wineuser", true);
    Fresh().ReloadSettings();
    EXPECT_TRUE(R().adminTabVisible);
}

TEST_F(AccountsTest, AdminPageListsAccountsByNameAndGivesOneItsOwnValues)
{
    Become(kWineSid, "wineuser", true);
    Given({{".Default", {"LockPwd=default's", "TimeLimit=1", "LeftTimeBound=0.375", "RightTimeBound=0.75"}}});
    Load();
    ASSERT_TRUE(R().adminTabVisible);
    // The two lists belong together by position: entry 1 shows "OFFICE\other" and its section is
    // the second SID. Selecting therefore sets the section's name, not the text shown.
    EXPECT_EQ(R().profileNames, (Lines{"wineuser", "OFFICE\\other", ".Default"}));
    EXPECT_EQ(R().profileSections, (Lines{kWineSid, kOtherSid, ".Default"}));
    EXPECT_EQ(R().administratorText, "Administrator: every member of Administrators");

    // An account without values of its own shows those it runs on.
    R().selectedProfile = kOtherSid;
    Model().SelectProfile();
    EXPECT_EQ(R().selectedPassword, "default's");
    EXPECT_TRUE(R().timeLimit);
    EXPECT_EQ(TimeOfDay(R().hoursStart), 0.375);

    typed = std::make_pair(std::string("other's"), std::string("other's"));
    Model().ChangePassword(PasswordButton::AdminPage, "Set Password");
    // One bound is changed and the other keeps what was shown. The save writes the hours to the
    // account's own section, including the "TimeLimit=1" that came from ".Default", so from now on
    // the account has hours of its own.
    R().hoursStop = 0.5;
    Save();
    EXPECT_EQ(Stored(kOtherSid, "Name"), "OFFICE\\other");
    EXPECT_TRUE(store::VerifyPassword(Stored(kOtherSid, "LockPwd").value_or(""), "other's"));
    EXPECT_EQ(Stored(kOtherSid, "TimeLimit"), "1");
    EXPECT_EQ(Stored(kOtherSid, "RightTimeBound"), "0.5");
    // The values shown for the account came from ".Default", but the save must not write back to
    // it: other accounts still run on them.
    EXPECT_EQ(Stored(".Default", "LockPwd"), "default's");

    Become(kOtherSid, "other", false);
    Fresh().ReloadSettings();
    EXPECT_TRUE(store::VerifyPassword(R().lockPassword, "other's"));
    EXPECT_EQ(R().currentHoursStop, 0.5);
    EXPECT_FALSE(R().adminTabVisible);
}

TEST_F(AccountsTest, AdminOnlyStoresTheAccountsSidAndAMemberLeavesAnotherNamedAlone)
{
    Become(kWineSid, "wineuser", true);
    Given({});
    Load();
    R().adminOnly = true;
    Save();
    // With SIDs in use the SID is stored, so a renamed account stays the administrator. In the
    // profile tests above the same box stores the user name.
    EXPECT_EQ(Stored("", "Admin"), kWineSid);
    Fresh().ReloadSettings();
    EXPECT_EQ(R().administratorText, "Administrator: wineuser and Administrators");

    Given({{"", {"Admin=other"}}});
    Fresh().ReloadSettings();
    ASSERT_TRUE(R().adminTabVisible);
    EXPECT_EQ(R().administratorText, "Administrator: other and Administrators");
    // The user is a member of Administrators but not the one named. The box is checked because
    // someone is named, and saving with it unchanged must not put this member in that place.
    Save();
    EXPECT_EQ(Stored("", "Admin"), "other");

    Become(kOtherSid, "other", false);
    Fresh().ReloadSettings();
    EXPECT_TRUE(R().adminTabVisible) << "the old name stands for the account's SID";
}

}  // namespace

// ---- Windows NT: the boot options are Windows' own, through the service's bcdedit

// bcdedit over a boot configuration held here: "/enum" lists it, "/set" and "/timeout" change it.
struct FakeBootConfiguration {
    // The starting values stand for Windows with none of the boot options changed: no
    // "displaybootmenu" entry and a timeout of 30 seconds. The values are kept as text, in the
    // letter case they were set in.
    std::map<std::string, std::string> loader{{"bootmenupolicy", "Standard"}, {"recoveryenabled", "Yes"}};
    std::map<std::string, std::string> manager{{"timeout", "30"}};
    std::vector<std::string> changes;

    // Stands in for running the tool: the return value is its exit code, and what it would print
    // goes to output. Listing is not recorded as a change, so an empty changes list means that
    // nothing was set.
    int Run(const std::vector<std::string>& arguments, std::string& output)
    {
        if (arguments.size() == 2 && arguments[0] == "/enum") {
            const bool current = arguments[1] == "{current}";
            // Imitates the layout of the real listing: a heading, a dashed line, the identifier,
            // then one entry per line as name, blanks and value. The code under test has to find
            // its entries by parsing this text.
            output = std::string(current ? "Windows Boot Loader" : "Windows Boot Manager") + "\r\n----\r\nidentifier " +
                     arguments[1] + "\r\n";
            for (const auto& [name, value] : current ? loader : manager)
                output += name + "    " + value + "\r\n";
            return 0;
        }
        std::string change;
        for (const std::string& a : arguments)
            change += (change.empty() ? "" : " ") + a;
        // Recorded before it is known whether the command is understood, so a wrongly built
        // command shows up in the list as well as failing with code 1.
        changes.push_back(change);
        if (arguments.size() == 4 && arguments[0] == "/set") {
            (arguments[1] == "{current}" ? loader : manager)[arguments[2]] = arguments[3];
            return 0;
        }
        if (arguments.size() == 2 && arguments[0] == "/timeout") {
            manager["timeout"] = arguments[1];
            return 0;
        }
        output = "The parameter is incorrect.";
        return 1;
    }
};

class WindowsNtBoot : public ThroughService {
protected:
    void SetUp() override
    {
        // Needs to be set before the model is made. ServedFor is left to the tests, since each
        // decides whom the service takes the caller for; the hook for the tool is set here and
        // read at the time of a request, so the order of the two does not matter.
        env.windowsNt = true;
        serviceEnv.runBcdedit = [this](const std::vector<std::string>& arguments, std::string& output) {
            return windows.Run(arguments, output);
        };
        GivenProfiles({"alice", "bob"});
        Given({{"", {"HotKey=16465", "Admin=alice"}}, {"alice", {"ProfileName=alice"}}, {"bob", {"ProfileName=bob"}}});
    }

    FakeBootConfiguration windows;
};

TEST_F(WindowsNtBoot, TheBoxesShowWhatWindowsHoldsAndASaveAppliesOnlyTheirChanges)
{
    ServedFor({"alice", "alice", false});
    // Switched-off recovery with the standard menu policy reads as "keys disabled", and a shown
    // boot menu as "menu on". Both boxes therefore start checked, the opposite of what an
    // untouched configuration gives.
    windows.loader["recoveryenabled"] = "No";
    windows.manager["displaybootmenu"] = "Yes";
    Load();
    EXPECT_TRUE(R().bootOptionsEnabled);
    EXPECT_TRUE(R().bootKeysDisabled);
    EXPECT_TRUE(R().bootMenu);

    // A save of other settings leaves Windows' boot configuration alone.
    R().timeOutText = "45";
    Save();
    // Just the two boot boxes decide here: they still match what the load read, so the service is
    // not asked to change anything even though the save did write the settings file.
    EXPECT_TRUE(windows.changes.empty());

    R().bootKeysDisabled = false;
    R().bootMenu = false;
    Save();
    // Turning the boxes off takes three commands, two for the keys and one for the menu. The
    // menu's timeout is not touched in this direction; turning the menu on again sets it to 10.
    EXPECT_EQ(windows.changes, (Lines{"/set {current} bootmenupolicy legacy", "/set {current} recoveryenabled yes",
                                      "/set {bootmgr} displaybootmenu no"}));
    // A new model, so that the boxes are filled from what the configuration now holds and not from
    // the edits just made.
    Fresh();
    Load();
    EXPECT_FALSE(R().bootKeysDisabled);
    EXPECT_FALSE(R().bootMenu);

    windows.changes.clear();
    R().bootKeysDisabled = true;
    R().bootMenu = true;
    Save();
    EXPECT_EQ(windows.loader["bootmenupolicy"], "standard");
    EXPECT_EQ(windows.loader["recoveryenabled"], "no");
    EXPECT_EQ(windows.manager["displaybootmenu"], "yes");
    EXPECT_EQ(windows.manager["timeout"], "10");
    EXPECT_FALSE(files.Exists(kBoot)) << "a boot file of Windows 9x was made";
}

TEST_F(WindowsNtBoot, AnotherUserGetsTheBoxesGreyedAndChangesNothing)
{
    // bob sees the Admin page (the window's own idea), but the service knows him and refuses.
    ServedFor({"bob", "bob", false});
    env.currentUserName = "alice";
    Load();
    ASSERT_TRUE(R().adminTabVisible);
    EXPECT_FALSE(R().bootOptionsEnabled);
    // The defaults of the configuration and the refusal look the same in this box. What tells them
    // apart is that the options are greyed, which the check before this one covers.
    EXPECT_FALSE(R().bootKeysDisabled);
    // Sets the box past its greyed state, as another program might do. The save then sends the
    // change, and it is the service that turns it down before any command is run.
    R().bootKeysDisabled = true;
    EXPECT_THROW(Save(), service::ChangesRefused);
    EXPECT_TRUE(windows.changes.empty());
}

TEST_F(WindowsNtBoot, UserMustBeValidatedIsGreyedAndNeverWritten)
{
    ServedFor({"alice", "alice", false});
    // The registry says 1, yet the box must show unchecked because the value is not read. A save
    // that wrote the box would turn this 1 into 0, which the last check would notice.
    reg.SetInteger(RootKey::LocalMachine, kLogon, "MustBeValidated", 1);
    Load();
    EXPECT_FALSE(R().userValidationEnabled);
    EXPECT_FALSE(R().userValidation) << "read from a key Windows NT does not use";
    R().userValidation = false;
    Save();
    ASSERT_TRUE(Validation());
    EXPECT_EQ(Validation()->data, MemoryRegistry::IntegerBytes(1)) << "written on Windows NT";
}
