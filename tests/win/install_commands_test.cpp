// The install and uninstall commands against the real registry of the throw-away Wine prefix
// and real files in a temporary directory.
#include <windows.h>

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "app/install_commands.h"
#include "app/uninstall_entry.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/win32/registry_win32.h"
#include "platform/win32/system_win32.h"
#include "store/settings_file.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::RootKey;

// Relative to a root key: the helpers and tests here select LocalMachine before they open it.
const char kEntry[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vardex_is1";
const char kLogon[] = "Network\\Logon";
// The quotes are part of the value, because the path has a space in it. The tests expect this
// string back unchanged.
const std::string kSetupCommand = "\"C:\\Program Files\\Vardex\\unins000.exe\"";

// The entry and the logon key exist in no fresh prefix: both go before and after each test.
void Clean()
{
    // Deletes the whole "Network" key, because creating kLogon creates that parent too. The
    // results are not checked, as either key may be missing.
    const auto reg = platform::NewSystemRegistry();
    reg->SetRootKey(RootKey::LocalMachine);
    reg->DeleteKey(kEntry);
    reg->DeleteKey("Network");
}

// A failed ASSERT here leaves only this helper: the test is marked as failed but runs on.
void SetString(const char* path, const std::string& name, const std::string& value)
{
    const auto reg = platform::NewSystemRegistry();
    reg->SetRootKey(RootKey::LocalMachine);
    ASSERT_TRUE(reg->OpenKey(path, platform::KeyOpening::CreateIfMissing));
    ASSERT_TRUE(reg->WriteString(name, value));
}

// Gives "(none)" for a missing key or value, so a comparison fails with readable text and a
// missing value differs from an empty one. Opens with Existing, so that looking creates nothing.
std::string ReadString(const char* path, const std::string& name)
{
    const auto reg = platform::NewSystemRegistry();
    reg->SetRootKey(RootKey::LocalMachine);
    if (!reg->OpenKey(path, platform::KeyOpening::Existing) || !reg->ValueExists(name))
        return "(none)";
    return reg->ReadString(name);
}

class SetupCommands : public ::testing::Test {
protected:
    // Cleaning beforehand as well covers an earlier run that was broken off before its TearDown.
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }

    TempDir dir;
};

// Runs with the temporary directory as the current one, as the setup tool may start "Install".
class InDirectory {
public:
    explicit InDirectory(const std::string& path)
    {
        // The current directory belongs to the whole process, so the old one is saved before the
        // change and put back by the destructor.
        GetCurrentDirectoryA(MAX_PATH, previous_);
        SetCurrentDirectoryA(path.c_str());
    }
    ~InDirectory() { SetCurrentDirectoryA(previous_); }

private:
    char previous_[MAX_PATH] = "";
};

TEST_F(SetupCommands, InstallRewritesTheEntryOnceAndRenamesTheNumberedFilesHere)
{
    SetString(kEntry, "UninstallString", kSetupCommand);
    WriteFileBytes(dir.File("unins000.exe"), "old uninstaller");
    WriteFileBytes(dir.File("unins001.exe"), "new uninstaller");
    WriteFileBytes(dir.File("unins001.dat"), "new data");
    WriteFileBytes(dir.File("unins000.msg"), "old messages");
    {
        InDirectory here(dir.Path());
        app::InstallCommand();
        // The second run finds its own command in UninstallString. Saving that as the old one
        // would lose the setup tool's command, which OldUninstallString must still hold below.
        app::InstallCommand();
    }

    EXPECT_EQ(ReadString(kEntry, "OldUninstallString"), kSetupCommand);
    // The directory is the one in kSetupCommand, not the temporary directory the command ran in.
    EXPECT_EQ(ReadString(kEntry, "UninstallString"), "\"C:\\Program Files\\Vardex\\vardex.exe\" Uninstall");
    EXPECT_EQ(ReadFileBytes(dir.File("unins000.exe")), "new uninstaller");
    EXPECT_EQ(ReadFileBytes(dir.File("unins000.dat")), "new data");
    // There was no unins001.msg to take its place, so the 000 file must stay as it was.
    EXPECT_EQ(ReadFileBytes(dir.File("unins000.msg")), "old messages");
    for (const char* gone : {"unins001.exe", "unins001.dat", "unins001.msg"})
        EXPECT_EQ(GetFileAttributesA(dir.File(gone).c_str()), INVALID_FILE_ATTRIBUTES) << gone;
}

TEST_F(SetupCommands, InstallWithoutAnEntryCreatesNone)
{
    {
        InDirectory here(dir.Path());
        app::InstallCommand();
    }
    const auto reg = platform::NewSystemRegistry();
    reg->SetRootKey(RootKey::LocalMachine);
    // Opened with Existing, since CreateIfMissing would make the very key whose absence is
    // checked.
    EXPECT_FALSE(reg->OpenKey(kEntry, platform::KeyOpening::Existing));
}

// Runs the uninstall with real registry and file access, but with scripted message boxes and a
// recorded program start. The registry value, the boot file and the started command are then
// checked.
TEST_F(SetupCommands, UninstallWithYesClearsTheRealSettingsAndKeepsTheBootFilesAttributes)
{
    SetString(kEntry, "OldUninstallString", kSetupCommand);
    {
        const auto reg = platform::NewSystemRegistry();
        reg->SetRootKey(RootKey::LocalMachine);
        ASSERT_TRUE(reg->OpenKey(kLogon, platform::KeyOpening::CreateIfMissing));
        ASSERT_TRUE(reg->WriteInteger("MustBeValidated", 1));
    }
    const std::string settings = dir.File("Vardex.dat");
    const std::string boot = dir.File("msdos.sys");
    WriteFileBytes(settings, "");
    store::SettingsFile(settings, store::Scrambling::Scrambled).WriteString("", "Admin", "");
    WriteFileBytes(boot, "[Paths]\r\nWinDir=C:\\WINDOWS\r\n[Options]\r\nBootKeys=0\r\nBootMenu=1\r\n");
    // These three flags are 1, 2 and 4, together 7, which is the 0x7 mask used in the check below.
    // Other bits, such as the archive flag, are left out of the comparison.
    const DWORD attributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    // Set only after the contents are written, because a read-only file cannot be opened for
    // writing.
    ASSERT_TRUE(SetFileAttributesA(boot.c_str(), attributes));

    // Replies in the order the boxes appear: OK to the first, Yes to the second. front() needs an
    // answer left, so another box in RunUninstall needs another entry here.
    std::deque<int> answers{IDOK, IDYES};
    std::vector<std::string> started;
    app::SetupEnvironment env;
    env.newRegistry = platform::NewSystemRegistry;
    env.renameFile = platform::RenameFile;
    env.settingsFileName = settings;
    env.bootFileName = boot;
    env.messageBox = [&](const std::string&, const std::string&, unsigned) {
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    };
    // Only records the command, so the uninstaller it names need not exist.
    env.startProgram = [&](const std::string& command) { started.push_back(command); };
    app::RunUninstall(env);

    const auto reg = platform::NewSystemRegistry();
    reg->SetRootKey(RootKey::LocalMachine);
    ASSERT_TRUE(reg->OpenKey(kLogon, platform::KeyOpening::Existing));
    // The kind is checked as well as the number: the value must still be an integer, neither
    // removed nor turned into a string.
    EXPECT_EQ(reg->GetDataKind("MustBeValidated"), platform::ValueKind::Integer);
    EXPECT_EQ(reg->ReadInteger("MustBeValidated"), 0);
    std::string keys, menu, windir;
    store::SettingsFile options(boot, store::Scrambling::Plain);
    options.ReadString("Options", "BootKeys", keys);
    options.ReadString("Options", "BootMenu", menu);
    options.ReadString("Paths", "WinDir", windir);
    // Both options started the other way round, BootKeys=0 and BootMenu=1, so these values show
    // that the file was rewritten. WinDir, in another section, must come through untouched.
    EXPECT_EQ(keys, "1");
    EXPECT_EQ(menu, "0");
    EXPECT_EQ(windir, "C:\\WINDOWS");
    EXPECT_EQ(GetFileAttributesA(boot.c_str()) & 0x7, attributes);
    // Exactly one start, with the command saved in OldUninstallString.
    EXPECT_EQ(started, std::vector<std::string>{kSetupCommand});
    // An answer left over would mean that a question was never asked.
    EXPECT_TRUE(answers.empty());
}

}  // namespace
