// The settings model on real files, the real boot options file and the real registry of the
// throw-away Wine prefix.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "config/settings_model.h"
#include "config/time_of_day.h"
#include "lock/lock_state.h"
#include "platform/text.h"
#include "platform/win32/registry_win32.h"
#include "store/convert.h"
#include "store/line_codec.h"
#include "store/password_store.h"
#include "store/settings_file.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::RootKey;
using Lines = std::vector<std::string>;

// Runs config::SettingsModel against a real settings file, boot options file and registry. The
// fixture clears the registry keys, sets aside any boot file and points the environment at a
// temporary settings file. A test then writes its starting state, calls ReloadSettings, changes
// the Record, calls SaveSettings and reads the results back from disk and registry. The boot
// file's path and the registry keys are fixed and shared by the whole prefix, so these tests must
// not run at the same time as each other.
const char kBoot[] = "c:\\msdos.sys";
const char kBootTemp[] = "c:\\msdos.$$$";
const char kLogon[] = "Network\\Logon";
const char kProfileList[] = "Software\\Microsoft\\Windows\\CurrentVersion\\ProfileList";
// Opens a list value: the lines after "Text=" plus this mark, up to the line holding kEnd, are its
// items.
const std::string kList = "\x03";
const std::string kEnd = "\x04";
// Only these attributes are compared; others, such as the archive bit, may change when a file is
// rewritten.
constexpr DWORD kKept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void Remove(const std::string& path)
{
    // Windows refuses to delete a read-only file, so the attributes are cleared first. If the file
    // is missing both calls fail, and that is ignored.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path.c_str());
}

store::Scrambling FormOf(bool scramble) { return scramble ? store::Scrambling::Scrambled : store::Scrambling::Plain; }

// Encodes test data with the store's own line codec: scrambled for the settings file, plain for
// the boot file.
std::string Text(const Lines& lines, bool scramble)
{
    std::string out;
    for (const std::string& line : lines)
        store::AppendLine(out, line, FormOf(scramble));
    return out;
}

// None of these keys exists in a fresh Wine prefix (Windows 9x keeps them).
void CleanRegistry()
{
    const auto reg = platform::NewSystemRegistry();
    reg->SetRootKey(RootKey::LocalMachine);
    // This is the parent of kLogon, so the values that GivenProfiles and GivenValidation write
    // there go with it.
    reg->DeleteKey("Network");
    reg->DeleteKey(kProfileList);
}

// Whatever c:\msdos.sys the prefix has is put back afterwards.
class SavedBootFile {
public:
    SavedBootFile()
    {
        // Read before Remove, which resets the attributes. INVALID_FILE_ATTRIBUTES is kept to mean
        // that there was no file.
        attributes_ = GetFileAttributesA(kBoot);
        if (attributes_ != INVALID_FILE_ATTRIBUTES)
            content_ = ReadFileBytes(kBoot);
        Remove(kBoot);
        Remove(kBootTemp);
    }
    ~SavedBootFile()
    {
        Remove(kBoot);
        Remove(kBootTemp);
        if (attributes_ == INVALID_FILE_ATTRIBUTES)
            return;
        // Contents first and attributes last, since a file already made read-only could not be
        // written.
        WriteFileBytes(kBoot, content_);
        SetFileAttributesA(kBoot, attributes_);
    }
    // A copy would put the file back a second time, possibly in the middle of a test.
    SavedBootFile(const SavedBootFile&) = delete;
    SavedBootFile& operator=(const SavedBootFile&) = delete;

private:
    DWORD attributes_;
    std::string content_;
};

class SettingsOnWindows : public ::testing::Test {
protected:
    SettingsOnWindows()
    {
        CleanRegistry();
        env.settingsFileName = file;
        env.currentProfile = "alice";
        env.currentUserName = "alice";
        env.newRegistry = platform::NewSystemRegistry;
        env.decimalSeparator = platform::LocaleDecimalSeparator();
        env.passwordIterations = 1000;
    }
    ~SettingsOnWindows() override { CleanRegistry(); }

    // A failed ASSERT_TRUE leaves only this helper; the calling test carries on with the failure
    // recorded.
    void GivenProfiles(const Lines& names)
    {
        const auto reg = platform::NewSystemRegistry();
        reg->SetRootKey(RootKey::LocalMachine);
        ASSERT_TRUE(reg->OpenKey(kLogon, platform::KeyOpening::CreateIfMissing));
        reg->WriteString("UserProfiles", "1");
        for (const std::string& name : names) {
            ASSERT_TRUE(reg->OpenKey(std::string(kProfileList) + "\\" + name, platform::KeyOpening::CreateIfMissing));
            reg->WriteString("ProfileImagePath", "C:\\WINDOWS\\Profiles\\" + name);
        }
        reg->CloseKey();
    }
    void GivenValidation(std::int32_t value)
    {
        const auto reg = platform::NewSystemRegistry();
        reg->SetRootKey(RootKey::LocalMachine);
        ASSERT_TRUE(reg->OpenKey(kLogon, platform::KeyOpening::CreateIfMissing));
        reg->WriteInteger("MustBeValidated", value);
        reg->CloseKey();
    }
    // "integer:N", "absent", or the kind number of anything else.
    std::string Validation()
    {
        const auto reg = platform::NewSystemRegistry();
        reg->SetRootKey(RootKey::LocalMachine);
        // A missing key and a missing value are reported alike.
        if (!reg->OpenKey(kLogon, platform::KeyOpening::Existing) || !reg->ValueExists("MustBeValidated"))
            return "absent";
        // The kind is looked at before reading, so a value saved with the wrong type shows up in
        // the comparison as its kind number.
        const auto kind = reg->GetDataKind("MustBeValidated");
        const std::string text = kind == platform::ValueKind::Integer
                                     ? "integer:" + std::to_string(reg->ReadInteger("MustBeValidated"))
                                     : "kind " + std::to_string(static_cast<unsigned>(kind));
        reg->CloseKey();
        return text;
    }
    std::optional<std::string> Stored(const std::string& section, const std::string& key)
    {
        // Opens the file afresh, so the answer is what was saved and not what a model still holds
        // in memory. A missing key gives nullopt, which differs from an empty value.
        store::SettingsFile store(file, store::Scrambling::Scrambled);
        std::string value;
        if (!store.ReadString(section, key, value))
            return std::nullopt;
        return value;
    }

    TempDir dir;
    // Built from dir, so it has to be declared after it: members are initialised in order of
    // declaration.
    std::string file = dir.File("Vardex.dat");
    SavedBootFile boot;
    config::SettingsEnvironment env;
    lock::LockState lockState;  // what the model feeds the lock
};

TEST_F(SettingsOnWindows, LoadsAndSavesRealFilesAndRegistry)
{
    GivenProfiles({"alice", "bob"});
    GivenValidation(1);
    const char sep = env.decimalSeparator;
    // The current user alice is also the Admin, her password is still in plain text, and bob's
    // bound is 9:00 (9 / 24 = 0.375) written with the locale's separator.
    WriteFileBytes(file, Text({"[]", "HotKey=16576", "Admin=alice", "[alice]", "ProfileName=alice", "LockPwd=plain",
                               "TimeOut=60", "PowerMode=2", "LogFile=1", "Text=" + kList, "Locked.", kEnd, "[bob]",
                               std::string("LeftTimeBound=0") + sep + "375", "TimeLimit=1"},
                              true));
    const Lines bootLines = {"[Paths]", "WinDir=C:\\WINDOWS", "[Options]", "BootKeys=1", "BootMenu=0", "BootGUI=1"};
    WriteFileBytes(kBoot, Text(bootLines, false));
    // Saving has to get past the read-only attribute and put both attributes back afterwards.
    ASSERT_TRUE(SetFileAttributesA(kBoot, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));

    config::SettingsModel model(env, lockState);
    config::Settings& r = model.Record();
    model.ReloadSettings();
    EXPECT_TRUE(r.adminTabVisible);
    EXPECT_TRUE(r.adminOnly);
    // The names come from the registry's profile list, with .Default added at the end.
    EXPECT_EQ(r.profileNames, (Lines{"alice", "bob", ".Default"}));
    EXPECT_EQ(lockState.adminPassword, "plain");
    EXPECT_EQ(r.timeOutText, "60");
    EXPECT_EQ(r.powerMode, 2);
    EXPECT_TRUE(r.logFile);
    EXPECT_EQ(r.scrollText, Lines{"Locked."});
    EXPECT_EQ(r.hotKey, 16576);
    EXPECT_TRUE(r.bootOptionsEnabled);
    // The field has the opposite sense of the file's key: BootKeys=1 loads as false, and true is
    // saved as BootKeys=0.
    EXPECT_FALSE(r.bootKeysDisabled);
    EXPECT_FALSE(r.bootMenu);
    EXPECT_TRUE(r.userValidation);

    r.selectedProfile = "bob";
    model.SelectProfile();
    EXPECT_EQ(r.hoursStart, 0.375);
    EXPECT_TRUE(r.timeLimit);

    // A date with the time 17:30. Only the fraction of the day is stored, 17.5 / 24 written to 15
    // digits.
    r.hoursStop = 45000 + 17.5 / 24;
    r.bootKeysDisabled = true;
    r.bootMenu = true;
    r.userValidation = false;
    model.SaveSettings();

    // Only the two changed values differ; the other lines keep their text and their place.
    EXPECT_EQ(ReadFileBytes(kBoot),
              Text({"[Paths]", "WinDir=C:\\WINDOWS", "[Options]", "BootKeys=0", "BootMenu=1", "BootGUI=1"}, false));
    EXPECT_EQ(GetFileAttributesA(kBoot) & kKept, DWORD{FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN});
    EXPECT_FALSE(Exists(kBootTemp));
    EXPECT_FALSE(Exists(dir.File("Vardex.$$$")));
    EXPECT_EQ(Validation(), "integer:0");
    EXPECT_EQ(Stored("bob", "RightTimeBound"), std::string("0") + sep + "729166666666667");
    const std::string own = Stored("alice", "LockPwd").value_or("");
    // Saving turned alice's plain password into a hash, though bob was the selected profile, and
    // handed the same hash to the lock.
    EXPECT_TRUE(store::IsHashForm(own));
    EXPECT_TRUE(store::VerifyPassword(own, "plain"));
    EXPECT_EQ(lockState.adminPassword, own);

    // A second model reads back what the first one saved.
    config::SettingsModel again(env, lockState);
    // Chosen before loading, so that the load itself fills in bob's hours without a call to
    // SelectProfile.
    again.Record().selectedProfile = "bob";
    again.ReloadSettings();
    EXPECT_TRUE(again.Record().bootKeysDisabled);
    EXPECT_TRUE(again.Record().bootMenu);
    EXPECT_FALSE(again.Record().userValidation);
    EXPECT_EQ(again.Record().lockPassword, own);
    EXPECT_EQ(again.Record().hoursStart, 0.375);
    // The stored 0.729166666666667 is not exactly 17.5 / 24, so this equality needs the load to
    // bring it back to the precise time of day.
    EXPECT_EQ(again.Record().hoursStop, 17.5 / 24);
}

TEST_F(SettingsOnWindows, WithoutBootFileItsOptionsAreDisabledAndTheRestIsSaved)
{
    // An empty settings file is enough for a load; a missing one is an error, as a later test
    // shows.
    WriteFileBytes(file, "");
    config::SettingsModel model(env, lockState);
    model.ReloadSettings();
    EXPECT_FALSE(model.Record().bootOptionsEnabled);
    EXPECT_TRUE(model.Record().loaded);

    // Set although there is no boot file: saving must neither create one nor fail, and must still
    // write the registry.
    model.Record().bootKeysDisabled = true;
    model.Record().userValidation = true;
    model.SaveSettings();
    EXPECT_FALSE(Exists(kBoot));
    EXPECT_FALSE(Exists(kBootTemp));
    EXPECT_EQ(Validation(), "integer:1");
    EXPECT_EQ(Stored("alice", "ProfileName"), "alice");
}

TEST_F(SettingsOnWindows, HiddenAdminTabLeavesBootFileAndRegistryAlone)
{
    // The Admin is bob while alice is the current user, and alice has no section of her own.
    WriteFileBytes(file, Text({"[]", "Admin=bob", "HotKey=1", "[.Default]", "LockPwd=bob's"}, true));
    const std::string bootText = Text({"[Options]", "BootKeys=0"}, false);
    WriteFileBytes(kBoot, bootText);
    ASSERT_TRUE(SetFileAttributesA(kBoot, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));

    config::SettingsModel model(env, lockState);
    model.ReloadSettings();
    EXPECT_FALSE(model.Record().adminTabVisible);
    // With no section for alice, the lock gets the password from .Default.
    EXPECT_EQ(lockState.adminPassword, "bob's");
    // Both changes would show if they were saved: BootKeys=0 would turn into 1, and the registry
    // value, absent so far, would appear.
    model.Record().bootKeysDisabled = false;
    model.Record().userValidation = true;
    model.SaveSettings();

    EXPECT_EQ(ReadFileBytes(kBoot), bootText);
    EXPECT_EQ(GetFileAttributesA(kBoot) & kKept, DWORD{FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN});
    EXPECT_EQ(Validation(), "absent");
    EXPECT_EQ(Stored("", "HotKey"), "1");
    EXPECT_EQ(Stored("", "Admin"), "bob");
}

TEST_F(SettingsOnWindows, NineOClockInTheLocaleFormReadsBackExactly)
{
    WriteFileBytes(file, "");
    config::SettingsModel model(env, lockState);
    model.ReloadSettings();
    model.Record().selectedProfile = "alice";
    model.Record().hoursStart = 45000 + 0.375;
    // A date at midnight: nothing is left of it but 0, which is written without a separator.
    model.Record().hoursStop = 45000;
    model.SaveSettings();
    EXPECT_EQ(Stored("alice", "LeftTimeBound"), std::string("0") + env.decimalSeparator + "375");
    EXPECT_EQ(Stored("alice", "RightTimeBound"), "0");

    config::SettingsModel again(env, lockState);
    again.ReloadSettings();
    // The current values belong to the current profile, alice, and are there after the load alone.
    EXPECT_EQ(again.Record().currentHoursStart, 0.375);
    EXPECT_EQ(again.Record().currentHoursStop, 0);
}

// The user's own separator, set as the control panel sets it, and put back afterwards.
class CommaLocale {
public:
    CommaLocale()
    {
        // Must come before the change, or the destructor would put the comma back. If the call
        // fails, saved_ may still hold its initial point.
        GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, saved_, sizeof saved_);
        ok_ = SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, ",") != 0;
    }
    ~CommaLocale() { SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, saved_); }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;
    bool Ok() const { return ok_; }

private:
    char saved_[8] = ".";
    bool ok_;
};

// The separator is the user's at the time of each load and save, not at the start; a bound
// written with the other one still loads.
TEST_F(SettingsOnWindows, BoundsFollowTheUsersDecimalSeparator)
{
    // Only this test gives the model the function; the others supply just the fixed character in
    // env.decimalSeparator.
    env.readDecimalSeparator = platform::LocaleDecimalSeparator;
    WriteFileBytes(file, Text({"[bob]", "LeftTimeBound=0.5"}, true));
    config::SettingsModel model(env, lockState);
    model.ReloadSettings();  // before the change of the regional settings
    {
        // Lives until the end of this block, so the last model below loads under the former
        // separator what was saved with the comma.
        CommaLocale comma;
        ASSERT_TRUE(comma.Ok());
        ASSERT_EQ(platform::LocaleDecimalSeparator(), ',');
        model.Record().selectedProfile = "alice";
        model.Record().hoursStart = 0.375;
        model.SaveSettings();
        EXPECT_EQ(Stored("alice", "LeftTimeBound"), "0,375");

        config::SettingsModel again(env, lockState);
        again.ReloadSettings();
        EXPECT_EQ(again.Record().currentHoursStart, 0.375);
        again.Record().selectedProfile = "bob";
        again.SelectProfile();
        EXPECT_EQ(config::TimeOfDay(again.Record().hoursStart), 0.5) << "a point read in a comma locale";
    }
    config::SettingsModel back(env, lockState);
    back.ReloadSettings();
    EXPECT_EQ(back.Record().currentHoursStart, 0.375) << "a comma read once the point is back";
}

TEST_F(SettingsOnWindows, MissingSettingsFileIsFileNotFound)
{
    config::SettingsModel model(env, lockState);
    // Caught by hand and not with EXPECT_THROW, because the error's code and text are checked too.
    try {
        model.ReloadSettings();
        ADD_FAILURE() << "no error";
    } catch (const platform::FileError& e) {
        EXPECT_EQ(e.Code(), 2);
        EXPECT_EQ(e.Text(), "File not found");
    }
    EXPECT_FALSE(model.Record().loaded);
    // A failed load must not leave a new, empty settings file behind.
    EXPECT_FALSE(Exists(file));
}

TEST_F(SettingsOnWindows, UnreadableBootFileStopsTheLoadBeforeTheRegistry)
{
    WriteFileBytes(file, "");
    // Gives the registry a value that would load as true, so that the false at the end shows it
    // was never read.
    GivenValidation(1);
    WriteFileBytes(kBoot, Text({"[Options]", "BootKeys=0"}, false));
    // Held open without sharing: the store cannot read it.
    HANDLE held = CreateFileA(kBoot, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    config::SettingsModel model(env, lockState);
    EXPECT_THROW(model.ReloadSettings(), platform::FileError);
    // Closed before the fixture goes, because SavedBootFile cannot delete the file while this
    // handle denies sharing.
    CloseHandle(held);
    EXPECT_FALSE(model.Record().loaded);
    EXPECT_FALSE(model.Record().userValidation);
}

}  // namespace
