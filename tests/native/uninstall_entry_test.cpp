// The install and uninstall commands over the in-memory registry and file system.
#include "app/uninstall_entry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/files.h"
#include "service/protocol.h"
#include "store/settings_file.h"
#include "tests/support/memory_files.h"
#include "tests/support/memory_registry.h"

namespace {

using platform::RootKey;
using test_support::MemoryFiles;

const char kEntry[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vardex_is1";
const char kControl[] = "System\\CurrentControlSet\\Control";
const char kLogon[] = "Network\\Logon";
const std::string kSettings = "C:\\Vardex\\Vardex.dat";
// The boot file the uninstall rewrites after a Yes, under [Options]: BootKeys goes from 0 to 1 and
// BootMenu from 1 to 0.
const std::string kBoot = "c:\\msdos.sys";
// The name the rewrite of the boot file has to create. UninstallErrorsReachTheCaller makes that
// creation fail, and the boot file then keeps its old keys.
const std::string kBootTemp = "c:\\msdos.$$$";
const std::string kSetupCommand = "\"C:\\Program Files\\Vardex\\unins000.exe\"";

// MessageBoxA's answers and the three boxes' styles: task-modal, icon, buttons.
constexpr int kOk = 1, kCancel = 2, kYes = 6, kNo = 7;
// Warning icon with a lone OK button, so the refusal leaves the user nothing to choose.
constexpr unsigned kRefusalStyle = 0x2000 | 0x30 | 0x0;
// Question icon with OK and Cancel; only kOk leads on to the settings question.
constexpr unsigned kRemovalStyle = 0x2000 | 0x20 | 0x1;
// Question icon with Yes and No. There is no Cancel here: No keeps the system settings, but the
// uninstaller still starts.
constexpr unsigned kSettingsStyle = 0x2000 | 0x20 | 0x4;
const char kRefusal[] = "You have no rights to uninstall\rVardex.";
const char kRemoval[] =
    "This will remove Vardex!\rYou should exit the above program before proceed.\rDo you wish to continue?";
const char kSettingsQuestion[] = "Do you wish to clear the system settings maked with\rVardex?";

// One message box as the commands asked for it. Equality covers text, caption and style, so a test
// that compares whole boxes also pins the icon and buttons.
struct Box {
    std::string text;
    std::string caption;
    unsigned flags;
    bool operator==(const Box& o) const { return text == o.text && caption == o.caption && flags == o.flags; }
};

// GoogleTest finds this printer because it sits in the namespace of Box. The stream goes back to
// decimal at the end, since std::hex would otherwise stick to numbers printed later.
std::ostream& operator<<(std::ostream& out, const Box& box)
{
    return out << '"' << box.text << "\" / \"" << box.caption << "\" / 0x" << std::hex << box.flags << std::dec;
}

struct PrefixCase {
    const char* value;
    const char* prefix;
};

class UninstallPrefixOf : public ::testing::TestWithParam<PrefixCase> {};

// The prefix keeps everything up to and including the last separator, whichever of the two kinds
// comes last. A value with neither gives an empty prefix.
TEST_P(UninstallPrefixOf, EndsAtTheLastBackslashOrColon)
{
    EXPECT_EQ(app::UninstallPrefix(GetParam().value), GetParam().prefix);
}

// An opening quote stays in the prefix, because install appends the program name with its closing
// quote. Arguments fall away with the file name, as in the second value. "D:\Vardex\a:b" is cut
// after the colon, which follows the last backslash, while in "share:x\a.exe" the backslash comes
// later and wins.
INSTANTIATE_TEST_SUITE_P(
    Values, UninstallPrefixOf,
    ::testing::Values(PrefixCase{"\"C:\\Program Files\\Vardex\\unins000.exe\"", "\"C:\\Program Files\\Vardex\\"},
                      PrefixCase{"\"C:\\Vardex\\vardex.exe\" Uninstall", "\"C:\\Vardex\\"},
                      PrefixCase{"C:\\Vardex\\unins000.exe", "C:\\Vardex\\"}, PrefixCase{"C:unins000.exe", "C:"},
                      PrefixCase{"\\\\server\\share:x\\a.exe", "\\\\server\\share:x\\"},
                      PrefixCase{"D:\\Vardex\\a:b", "D:\\Vardex\\a:"}, PrefixCase{"unins000.exe", ""},
                      PrefixCase{"", ""}));

// Runs both commands against fakes. The registry and files start with an installed program whose
// entry still holds the setup tool's command, while env turns message boxes, renames and program
// starts into records. A test queues its answers, runs a command, then checks the records and what
// is left in the registry and files.
class SetupCommands : public ::testing::Test {
protected:
    SetupCommands()
    {
        env.newRegistry = registry.Factory();
        env.files = files;
        // Every attempt is recorded before it is judged, so refused ones show too. Like a plain
        // Windows rename it fails when the target exists or the source is missing, so install has
        // to remove an old file before renaming a new one over it.
        env.renameFile = [this](const std::string& from, const std::string& to) {
            renames.push_back(from + " -> " + to);
            if (files.Exists(to) || !files.Exists(from))
                return false;
            files.Put(to, files.Content(from));
            files.Delete(from);
            return true;
        };
        env.settingsFileName = kSettings;
        env.messageBox = [this](const std::string& text, const std::string& caption, unsigned flags) {
            boxes.push_back({text, caption, flags});
            // A box without a queued answer gets 0, which is none of the four button values, and
            // popping an empty deque would be undefined. The extra box still shows up in boxes.
            if (answers.empty())
                return 0;
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        };
        env.startProgram = [this](const std::string& command) { started.push_back(command); };

        // The file has to exist even when it names no administrator: with no service and no file,
        // RunUninstall throws FileError.
        files.Put(kSettings, "");
        // BootKeys and BootMenu start at the opposite of what the uninstall writes, so both
        // changes are visible. Logo is the bystander that must survive the rewrite.
        files.Put(kBoot, "[Options]\r\nBootKeys=0\r\nBootMenu=1\r\nLogo=0\r\n", 0x7);
        // The user name that counts as long as a test sets neither env.currentUserName nor
        // env.account.
        registry.SetString(RootKey::LocalMachine, kControl, "Current User", "Alice");
        registry.SetInteger(RootKey::LocalMachine, kLogon, "MustBeValidated", 1);
        // Only UninstallString is present at first. OldUninstallString appears through RunInstall
        // or KeepSetupCommand.
        registry.SetString(RootKey::LocalMachine, kEntry, "UninstallString", kSetupCommand);
    }

    // Writes through the scrambled settings format and so adds to the log of file calls. Tests
    // that compare files.Calls() clear the log after this.
    void SetAdmin(const std::string& name)
    {
        store::SettingsFile(kSettings, store::Scrambling::Scrambled, files).WriteString("", "Admin", name);
    }

    // Gives nullopt for a missing value. The kind is not checked, so it is meant for text values,
    // which hold at least their NUL.
    std::optional<std::string> EntryString(const char* name) const
    {
        const auto value = registry.GetValue(RootKey::LocalMachine, kEntry, name);
        if (!value)
            return std::nullopt;
        return std::string(value->data.begin(), value->data.end() - 1);  // without its NUL
    }

    std::optional<std::int32_t> MustBeValidated() const
    {
        const auto value = registry.GetValue(RootKey::LocalMachine, kLogon, "MustBeValidated");
        if (!value || value->kind != platform::ValueKind::Integer || value->data.size() != 4)
            return std::nullopt;
        std::uint32_t number = 0;
        // The bytes are stored lowest first, so the loop starts at the highest. For 01 00 00 00
        // the number stays 0 for three rounds and ends as 0 << 8 | 1 = 1.
        for (int i = 3; i >= 0; --i)
            number = number << 8 | value->data[i];
        return static_cast<std::int32_t>(number);
    }

    std::string BootKey(const std::string& key)
    {
        std::string value;
        store::SettingsFile(kBoot, store::Scrambling::Plain, files).ReadString("Options", key, value);
        return value;
    }

    // The setup tool's own command, as "Install" keeps it.
    void KeepSetupCommand() { registry.SetString(RootKey::LocalMachine, kEntry, "OldUninstallString", kSetupCommand); }

    // The registry and files come before env, so they exist when the constructor fills it and
    // outlive it at teardown.
    MemoryRegistry registry;
    MemoryFiles files;
    app::SetupEnvironment env;
    std::vector<std::string> renames;
    // Taken from the front, one for each box, in the order the boxes appear.
    std::deque<int> answers;
    std::vector<Box> boxes;
    std::vector<std::string> started;
};

TEST_F(SetupCommands, InstallPointsTheEntryAtTheProgramAndAgainChangesNothing)
{
    app::RunInstall(env);
    EXPECT_EQ(EntryString("OldUninstallString"), kSetupCommand);
    EXPECT_EQ(EntryString("UninstallString"), "\"C:\\Program Files\\Vardex\\vardex.exe\" Uninstall");

    // A second run that saved the current command again would overwrite the setup tool's command
    // with the program's own, and the uninstall would have nothing left to start.
    app::RunInstall(env);
    EXPECT_EQ(EntryString("OldUninstallString"), kSetupCommand);
    EXPECT_EQ(EntryString("UninstallString"), "\"C:\\Program Files\\Vardex\\vardex.exe\" Uninstall");
    // Each key the command opened must be closed again.
    EXPECT_EQ(registry.OpenKeyCount(), 0);
}

// The registry step and the file step are independent: a missing entry is neither created nor a
// reason to skip the renames.
TEST_F(SetupCommands, InstallWithoutAnEntryCreatesNoneAndStillRenames)
{
    const auto reg = registry.NewObject();
    reg->SetRootKey(RootKey::LocalMachine);
    reg->DeleteKey(kEntry);
    files.Put("unins001.msg", "new messages");
    app::RunInstall(env);

    EXPECT_FALSE(registry.KeyExists(RootKey::LocalMachine, kEntry));
    EXPECT_EQ(files.Content("unins000.msg"), "new messages");
    EXPECT_FALSE(files.Exists("unins001.msg"));
}

TEST_F(SetupCommands, InstallLeavesAnEntryItMayNotOpen)
{
    // Denial stops the command but not the fixture's own GetValue, so the checks below can still
    // read the entry. Install passes over the key without throwing.
    registry.DenyAccess(RootKey::LocalMachine, kEntry);
    app::RunInstall(env);
    EXPECT_EQ(EntryString("UninstallString"), kSetupCommand);
    EXPECT_EQ(EntryString("OldUninstallString"), std::nullopt);
}

TEST_F(SetupCommands, InstallRejectsAnEntryValueThatIsNotText)
{
    registry.SetInteger(RootKey::LocalMachine, kEntry, "UninstallString", 7);
    EXPECT_THROW(app::RunInstall(env), std::runtime_error);
    // The kind is checked before anything is written, so the failed run leaves no kept command
    // behind.
    EXPECT_EQ(EntryString("OldUninstallString"), std::nullopt);
}

// Covers three states: both numbers present (exe), where the new file replaces the old; only 000
// present (dat), which stays; and neither (msg), where nothing is created. The single recorded
// rename shows that none is tried without a source.
TEST_F(SetupCommands, InstallGivesTheNumberedUninstallerFilesTheirNames)
{
    files.Put("unins000.exe", "old uninstaller");
    files.Put("unins001.exe", "new uninstaller");
    files.Put("unins000.dat", "old data");
    app::RunInstall(env);

    EXPECT_EQ(files.Content("unins000.exe"), "new uninstaller");
    EXPECT_FALSE(files.Exists("unins001.exe"));
    EXPECT_EQ(files.Content("unins000.dat"), "old data");
    EXPECT_FALSE(files.Exists("unins000.msg"));
    EXPECT_EQ(renames, std::vector<std::string>{"unins001.exe -> unins000.exe"});
}

TEST_F(SetupCommands, UninstallRefusesAnotherAdministratorAndChangesNothing)
{
    KeepSetupCommand();
    SetAdmin("alice");  // the user is "Alice": the case of a letter is enough
    files.ClearCalls();
    // These answers would carry a full uninstall through, so a refusal that failed to stop the
    // command would show in the checks below.
    answers = {kOk, kYes};
    app::RunUninstall(env);

    EXPECT_EQ(boxes, (std::vector<Box>{{kRefusal, "Vardex Uninstall", kRefusalStyle}}));
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(MustBeValidated(), 1);
    // One read of the settings and nothing else: the boot file is not even opened.
    EXPECT_EQ(files.Calls(), std::vector<std::string>{"ReadAll " + kSettings});
}

TEST_F(SetupCommands, UninstallJudgesTheUserTheCallerNamesOverTheRegistrys)
{
    KeepSetupCommand();
    // Takes precedence over the registry's "Alice", so the administrator "Alice" is now refused
    // and "carol" is let through.
    env.currentUserName = "carol";
    for (const std::string admin : {"Alice", "carol"}) {
        SCOPED_TRACE("Admin=" + admin);
        SetAdmin(admin);
        boxes.clear();
        // Cancel ends the run at the first box, whichever it is, so its text alone tells the
        // verdict.
        answers = {kCancel};
        app::RunUninstall(env);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, admin == "carol" ? kRemoval : kRefusal);
    }
}

TEST_F(SetupCommands, UninstallAsksAtOnceWithoutAnAdministratorOrForHim)
{
    for (const std::string admin : {"", "Alice"}) {
        SCOPED_TRACE("Admin=" + admin);
        SetAdmin(admin);
        boxes.clear();
        answers = {kCancel};
        app::RunUninstall(env);
        EXPECT_EQ(boxes, (std::vector<Box>{{kRemoval, "Vardex Uninstall", kRemovalStyle}}));
    }
}

TEST_F(SetupCommands, UninstallCancelledChangesAndStartsNothing)
{
    // Gives the uninstall a command it could start; without it the check on started would pass
    // whatever the answer.
    KeepSetupCommand();
    const std::string boot = files.Content(kBoot);
    answers = {kCancel};
    app::RunUninstall(env);

    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(MustBeValidated(), 1);
    EXPECT_EQ(files.Content(kBoot), boot);
}

TEST_F(SetupCommands, UninstallWithNoLeavesTheSystemSettingsAndStartsTheUninstaller)
{
    KeepSetupCommand();
    const std::string boot = files.Content(kBoot);
    answers = {kOk, kNo};
    app::RunUninstall(env);

    EXPECT_EQ(boxes, (std::vector<Box>{{kRemoval, "Vardex Uninstall", kRemovalStyle},
                                       {kSettingsQuestion, "Vardex Uninstall", kSettingsStyle}}));
    // The kept command is started exactly as stored, quotes included.
    EXPECT_EQ(started, std::vector<std::string>{kSetupCommand});
    EXPECT_EQ(MustBeValidated(), 1);
    EXPECT_EQ(files.Content(kBoot), boot);
    EXPECT_EQ(registry.OpenKeyCount(), 0);
}

TEST_F(SetupCommands, UninstallWithYesClearsTheSystemSettingsKeepingTheBootFilesAttributes)
{
    KeepSetupCommand();
    answers = {kOk, kYes};
    app::RunUninstall(env);

    EXPECT_EQ(MustBeValidated(), 0);
    EXPECT_EQ(BootKey("BootKeys"), "1");
    EXPECT_EQ(BootKey("BootMenu"), "0");
    EXPECT_EQ(BootKey("Logo"), "0");
    // The rewrite must put the original attributes back on the new file.
    EXPECT_EQ(files.GetAttributes(kBoot), 0x7u);
    EXPECT_EQ(started, std::vector<std::string>{kSetupCommand});
}

TEST_F(SetupCommands, UninstallWithYesSkipsAMissingBootFileAndLogonKey)
{
    KeepSetupCommand();
    // The attributes come off before the delete, and the assertion stops the test if the file
    // remains, since the later checks would prove nothing.
    files.SetAttributes(kBoot, 0);
    ASSERT_TRUE(files.Delete(kBoot));
    // A logon key that cannot be opened is skipped without an error, so its value stays 1 and the
    // uninstaller still starts.
    registry.DenyAccess(RootKey::LocalMachine, kLogon);
    answers = {kOk, kYes};
    app::RunUninstall(env);

    EXPECT_FALSE(files.Exists(kBoot));
    EXPECT_EQ(MustBeValidated(), 1);
    EXPECT_EQ(started, std::vector<std::string>{kSetupCommand});
}

// KeepSetupCommand is left out on purpose: both questions are still asked, and the missing command
// is no error.
TEST_F(SetupCommands, UninstallStartsNothingWithoutTheKeptCommand)
{
    answers = {kOk, kNo};
    app::RunUninstall(env);
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(started.empty());
}

TEST_F(SetupCommands, UninstallRejectsAKeptCommandThatIsNotText)
{
    registry.SetInteger(RootKey::LocalMachine, kEntry, "OldUninstallString", 1);
    answers = {kOk, kNo};
    EXPECT_THROW(app::RunUninstall(env), std::runtime_error);
    EXPECT_TRUE(started.empty());
}

TEST_F(SetupCommands, UninstallErrorsReachTheCaller)
{
    // No settings file: before any question.
    files.Delete(kSettings);
    EXPECT_THROW(app::RunUninstall(env), platform::FileError);
    EXPECT_TRUE(boxes.empty());

    // A boot file that cannot be rewritten: the logon value is cleared already, nothing starts.
    files.Put(kSettings, "");
    KeepSetupCommand();
    // The logon value is cleared before the boot file is rewritten, and nothing is rolled back.
    // The exception leaves the value at 0, the boot file as it was and the uninstaller unstarted.
    files.FailCreate(kBootTemp);
    answers = {kOk, kYes};
    EXPECT_THROW(app::RunUninstall(env), platform::FileError);
    EXPECT_EQ(MustBeValidated(), 0);
    EXPECT_EQ(BootKey("BootKeys"), "0");
    EXPECT_TRUE(started.empty());
}

// With env.account set, the comparison is by SID instead of by user name. An empty "Admin" then
// lets in only members of Administrators, where without an account it lets in anyone.
TEST_F(SetupCommands, UninstallOfAnAccountFollowsTheAdministratorBySidOrMembership)
{
    KeepSetupCommand();
    const std::string kCarolSid = "S-1-5-21-0-0-0-1003";
    // Resolves an "Admin" that still holds a name. "carol" becomes the SID ending in 1003, which
    // matches the account "Carol" despite the capital letter and does not match the one ending in
    // 1001.
    env.sidOfName = [&](const std::string& name) { return name == "carol" ? kCarolSid : std::string(); };
    struct Case {
        const char* label;
        std::string admin;
        platform::Account account;
        bool allowed;
    };
    const Case cases[] = {
        {"empty, a standard account", "", {kCarolSid, "carol", false}, false},
        {"empty, a member of Administrators", "", {"S-1-5-21-0-0-0-500", "Administrator", true}, true},
        {"by SID", kCarolSid, {kCarolSid, "carol", false}, true},
        {"another's SID", kCarolSid, {"S-1-5-21-0-0-0-1001", "alice", false}, false},
        {"an old name resolved", "carol", {kCarolSid, "Carol", false}, true},
        {"an old name of another", "carol", {"S-1-5-21-0-0-0-1001", "alice", false}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        env.account = c.account;
        SetAdmin(c.admin);
        boxes.clear();
        answers = {kCancel};
        app::RunUninstall(env);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.allowed ? kRemoval : kRefusal);
    }
}

// Where the service keeps the file from users, "Admin" is what its READ answer holds; the file
// itself only when the service does not answer. The user is "Alice" (the registry's).
TEST_F(SetupCommands, UninstallReadsTheAdministratorFromTheServiceWhereItKeepsTheFile)
{
    const std::string kServed = "C:\\served.dat";
    // Lets SettingsFile write a scrambled file in memory and uses its raw content as the answer's
    // body. The file is emptied first, so nothing carries over from the previous call.
    const auto servedWith = [&](const std::string& admin) {
        files.Put(kServed, "");
        store::SettingsFile(kServed, store::Scrambling::Scrambled, files).WriteString("", "Admin", admin);
        service::Answer answer;
        answer.body = files.Content(kServed);
        return service::FormatAnswer(answer);
    };
    const std::string failed = service::FormatAnswer({service::Answer::Kind::Failed, "", {}, "File not found"});
    enum class Then { Removal, Refusal, ServicesError };
    struct Case {
        const char* label;
        std::string fileAdmin;
        std::optional<std::string> answer;  // none: the service cannot be reached
        Then then;
        // Whether the run is expected to fall back to the settings file on disk.
        bool fileRead;
    };
    // In the served and failed rows the file would give the opposite verdict, so the result shows
    // which source was used. An unreachable service or an unreadable answer falls back to the
    // file, but a proper Failed answer does not: it is raised as an error, although the file names
    // the user.
    const Case cases[] = {
        {"the served administrator is another", "Alice", servedWith("bob"), Then::Refusal, false},
        {"the served administrator is the user", "bob", servedWith("Alice"), Then::Removal, false},
        {"the served file names none", "bob", servedWith(""), Then::Removal, false},
        {"no service: the file's another", "bob", std::nullopt, Then::Refusal, true},
        {"no service: the file's the user", "Alice", std::nullopt, Then::Removal, true},
        {"not the service's answer: the file", "bob", std::string("hello"), Then::Refusal, true},
        {"the service failed to read it", "Alice", failed, Then::ServicesError, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SetAdmin(c.fileAdmin);
        std::vector<service::Request> requests;
        // Set anew for each case, because it refers to that case and its request list.
        env.sendToService = [&](const std::string& text) -> std::string {
            service::Request request;
            // EXPECT, not ASSERT: a fatal assertion returns without a value, which a lambda
            // returning a string cannot do.
            EXPECT_TRUE(service::ParseRequest(text, request));
            requests.push_back(request);
            if (!c.answer)
                throw std::runtime_error("The Vardex service cannot be reached.");
            return *c.answer;
        };
        // Cleared after SetAdmin, so that only the command's own file calls are compared.
        files.ClearCalls();
        boxes.clear();
        answers = {kCancel};
        if (c.then == Then::ServicesError) {
            try {
                app::RunUninstall(env);
                ADD_FAILURE() << "no error";
            } catch (const std::runtime_error& e) {
                // The message comes from inside the service's answer, so the caller sees the
                // service's own reason.
                EXPECT_EQ(std::string(e.what()), "File not found");
            }
            EXPECT_TRUE(boxes.empty());
        } else {
            app::RunUninstall(env);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, c.then == Then::Removal ? kRemoval : kRefusal);
        }
        // One read request per run, with no second try after a failure.
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].kind, service::RequestKind::Read);
        EXPECT_EQ(files.Calls(),
                  c.fileRead ? std::vector<std::string>{"ReadAll " + kSettings} : std::vector<std::string>{});
    }

    // Neither the service nor the file: the file's error, before any question.
    env.sendToService = [](const std::string&) -> std::string { throw std::runtime_error("gone"); };
    // With the service gone as well, the fallback itself fails, and the FileError reaches the
    // caller rather than the service's "gone".
    files.Delete(kSettings);
    boxes.clear();
    EXPECT_THROW(app::RunUninstall(env), platform::FileError);
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
