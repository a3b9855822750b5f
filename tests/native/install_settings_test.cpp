// The first settings an installation package leaves for the service, checked and written into
// a settings file held in memory.
#include "service/install_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/line_codec.h"
#include "store/memory_file.h"
#include "store/settings_file.h"
#include "tests/support/memory_files.h"

namespace {

using service::InstallSettings;

const char kFile[] = "Vardex.dat";
const std::string kAliceSid = "S-1-5-21-1-2-3-1001";

// Makes file content in the scrambled form, the one in which Read opens it again. The two must
// agree on the form, or no key would be found.
std::string Scrambled(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines)
        store::AppendLine(out, line, store::Scrambling::Scrambled);
    return out;
}

// The heading "[]" opens the section with the empty name, where "HotKey" and "Admin" live.
// "HotKey" and "TimeOut" are there as neighbours that must come through unchanged.
const std::string kBefore = Scrambled({"[]", "HotKey=192", "Admin=", "[.Default]", "StartUp=0", "TimeOut=30"});

std::string Read(const std::string& content, const std::string& section, const std::string& key)
{
    store::MemoryFile file(kFile, content);
    // Differs from every expected value, the empty "Admin" included, so a lookup that leaves it
    // untouched cannot pass for an empty setting.
    std::string value = "<absent>";
    store::SettingsFile(kFile, store::Scrambling::Scrambled, file).ReadString(section, key, value);
    return value;
}

// Takes the place of the account lookup. An empty answer means that the name is unknown, and the
// setting is then refused.
std::string SidOf(const std::string& name) { return name == "alice" ? kAliceSid : std::string(); }

// A setting that is not given is nullopt, which differs from an empty text: the first leaves
// "Admin" alone and counts no refusal, the second is refused. The two settings are judged apart,
// so "alice" with "2" stores her SID and counts one refusal.
struct Case {
    const char* what;
    InstallSettings given;
    const char* admin;    // "Admin" afterwards
    const char* startUp;  // ".Default"'s "StartUp" afterwards
    std::size_t refused;
};

// clang-format off
const Case kCases[] = {
    {"nothing given",                      {},                                     "",                  "0", 0},
    {"a SID is taken as it is",            {"S-1-5-21-9-9-9-500", std::nullopt},   "S-1-5-21-9-9-9-500", "0", 0},
    {"a name is stored as its SID",        {"alice", std::nullopt},                "S-1-5-21-1-2-3-1001", "0", 0},
    {"an unknown name is refused",         {"mallory", std::nullopt},              "",                  "0", 1},
    {"an empty administrator is refused",  {"", std::nullopt},                     "",                  "0", 1},
    {"text after a SID is no SID",         {"S-1-5-32-544\r\nHotKey=0", std::nullopt}, "",              "0", 1},
    {"lock at start-up on",                {std::nullopt, "1"},                    "",                  "1", 0},
    {"lock at start-up off",               {std::nullopt, "0"},                    "",                  "0", 0},
    {"only 0 or 1",                        {std::nullopt, "yes"},                  "",                  "0", 1},
    {"both, one refused, the other kept",  {"alice", "2"},                         "S-1-5-21-1-2-3-1001", "0", 1},
    {"both",                               {"alice", "1"},                         "S-1-5-21-1-2-3-1001", "1", 0},
};
// clang-format on

TEST(InstallSettings, AcceptedValuesAreWrittenAndTheRestIsRefused)
{
    // Every case starts from the same content. The row with a line break after a SID matters for
    // the "HotKey" check below: stored as given, it would bring a line "HotKey=0" into the file.
    for (const Case& c : kCases) {
        const service::AppliedInstallSettings applied = service::ApplyInstallSettings(kBefore, c.given, SidOf);
        EXPECT_EQ(Read(applied.content, "", "Admin"), c.admin) << c.what;
        EXPECT_EQ(Read(applied.content, ".Default", "StartUp"), c.startUp) << c.what;
        EXPECT_EQ(applied.refused.size(), c.refused) << c.what;
        // Nothing else moves.
        EXPECT_EQ(Read(applied.content, "", "HotKey"), "192") << c.what;
        EXPECT_EQ(Read(applied.content, ".Default", "TimeOut"), "30") << c.what;
    }
}

TEST(InstallSettings, NothingGivenLeavesTheFileAsItWas)
{
    // Compares the whole content, so a rewrite that changed only order or form would show as well.
    EXPECT_EQ(service::ApplyInstallSettings(kBefore, {}, SidOf).content, kBefore);
}

TEST(InstallSettings, ARefusalNamesTheValueAndWhatWasGiven)
{
    const auto applied = service::ApplyInstallSettings(kBefore, {"mallory", "on"}, SidOf);
    // Ends the test before the list is indexed. The order is fixed too, the administrator first
    // and the start-up setting second.
    ASSERT_EQ(applied.refused.size(), 2u);
    EXPECT_NE(applied.refused[0].find("Admin"), std::string::npos) << applied.refused[0];
    EXPECT_NE(applied.refused[0].find("mallory"), std::string::npos) << applied.refused[0];
    // The text uses the name under which the package gives the value, not "StartUp", the key it is
    // stored under.
    EXPECT_NE(applied.refused[1].find("LockAtStartup"), std::string::npos) << applied.refused[1];
}

// On the file: replaced only when a value changed it; a file that cannot be read or replaced
// stays as it was, and the caller keeps the values for later.
TEST(InstallSettings, TheFileIsReplacedOnlyForAChangeAndKeptOnAFailure)
{
    const std::string path = "C:\\ProgramData\\Vardex\\Vardex.dat";
    // Starts as true so that the first check proves that the function sets it to false itself.
    bool written = true;

    test_support::MemoryFiles files;
    files.Put(path, kBefore);
    // An accepted value that equals the stored one is neither a refusal nor a change, so the file
    // is not replaced.
    EXPECT_EQ(service::ApplyInstallSettingsToFile(files, path, {std::nullopt, "0"}, SidOf, written).size(), 0u);
    EXPECT_FALSE(written) << "StartUp was 0 already";
    EXPECT_EQ(files.Content(path), kBefore);

    EXPECT_EQ(service::ApplyInstallSettingsToFile(files, path, {"alice", "1"}, SidOf, written).size(), 0u);
    EXPECT_TRUE(written);
    EXPECT_EQ(Read(files.Content(path), "", "Admin"), kAliceSid);
    EXPECT_EQ(Read(files.Content(path), ".Default", "StartUp"), "1");

    test_support::MemoryFiles failing;
    failing.Put(path, kBefore);
    // With copies failing the new content cannot be put in place. The error must reach the caller
    // as a FileError, and the old content must still be whole.
    failing.FailCopies();
    EXPECT_THROW(service::ApplyInstallSettingsToFile(failing, path, {"alice", std::nullopt}, SidOf, written),
                 platform::FileError);
    EXPECT_EQ(failing.Content(path), kBefore);

    // A missing file is an error as well: the settings are not written into a new file that would
    // hold nothing else.
    test_support::MemoryFiles empty;
    EXPECT_THROW(service::ApplyInstallSettingsToFile(empty, path, {"alice", std::nullopt}, SidOf, written),
                 platform::FileError);
}

}  // namespace
