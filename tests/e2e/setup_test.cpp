// The setup program run silently in the harness's prefix, then "vardex.exe Uninstall" of that
// installation driven through its message boxes, down to the setup tool's own uninstaller.
// Everything the setup and the tests put into the prefix is removed before and after each test.
#include <windows.h>

#include <objbase.h>

#include <optional>
#include <string>
#include <vector>

#include "common/names.h"
#include "platform/win32/wide_text.h"
#include "service/client/settings_client.h"
#include "service/task_manager_block.h"
#include "store/settings_file.h"
#include "tests/e2e/installation.h"
#include "tests/e2e/vardex_driver.h"

namespace {

using namespace e2e;

const char kEntryKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vardex_is1";
const char kLogonKey[] = "Network\\Logon";
const char kServiceKey[] = "SYSTEM\\CurrentControlSet\\Services\\VardexService";
const char kBootFile[] = "c:\\msdos.sys";
const char kUninstallCaption[] = "Vardex Uninstall";
const char kBootText[] = "[Options]\r\nBootKeys=0\r\nBootMenu=1\r\n";
// The uninstaller copies itself elsewhere and removes the directory from there: give it time.
constexpr DWORD kUninstallWaitMs = 60000;

// ---- The registry of the prefix

// The text of a string value; "<absent>" when there is none.
std::string EntryValue(const char* name)
{
    char value[1024] = {};
    DWORD size = sizeof value;
    DWORD type = 0;
    HKEY key = OpenMachineKey(kEntryKey);
    const bool read =
        key && RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS;
    if (key)
        RegCloseKey(key);
    return read && type == REG_SZ ? std::string(value) : std::string("<absent>");
}
void SetMustBeValidated(DWORD value)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kLogonKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, "MustBeValidated", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}
DWORD MustBeValidated()
{
    DWORD value = 0xFFFFFFFF, size = sizeof value;
    RegGetValueA(HKEY_LOCAL_MACHINE, kLogonKey, "MustBeValidated", RRF_RT_REG_DWORD, nullptr, &value, &size);
    return value;
}

// ---- Processes of the prefix, by their program file

bool IsInstalledProgram(const std::string&, const std::string& image)
{
    return lstrcmpiA(image.c_str(), Installed("vardex.exe").c_str()) == 0;
}
// The setup tool's uninstaller, in the program's directory or as the copy of itself that it
// runs from a folder "~nsu*.tmp" of the temporary directory.
bool IsAnyVardex(const std::string& exeName, const std::string&)
{
    return lstrcmpiA(exeName.c_str(), "vardex.exe") == 0;
}
bool IsUninstaller(const std::string& exeName, const std::string& image)
{
    return lstrcmpiA(exeName.c_str(), "unins000.exe") == 0 || image.find("\\~nsu") != std::string::npos;
}
// Those copies' folders; Windows would remove them at the next start.
std::vector<std::string> UninstallerCopies()
{
    char temp[MAX_PATH] = {};
    GetTempPathA(sizeof temp, temp);
    std::vector<std::string> found;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((std::string(temp) + "~nsu*.tmp").c_str(), &data);
    for (BOOL more = find != INVALID_HANDLE_VALUE; more; more = FindNextFileA(find, &data))
        found.push_back(std::string(temp) + data.cFileName);
    if (find != INVALID_HANDLE_VALUE)
        FindClose(find);
    return found;
}

// A task-modal box: no owner, found among the process's top-level windows by its caption.
HWND WaitBoxOf(DWORD process, const char* caption = nullptr)
{
    HWND box = nullptr;
    WaitFor([&] { return (box = ShownWindow(process, kBoxClass, caption)) != nullptr; });
    return box;
}
// Presses a button of the box and waits until the box is gone.
void Press(HWND box, int button)
{
    HWND control = GetDlgItem(box, button);
    ASSERT_NE(control, nullptr) << "no button " << button;
    PostMessageA(control, BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(box) || !IsWindowVisible(box); }));
}

// The state of an installation that the uninstall cases compare before and after.
struct Snapshot {
    bool programFiles;
    bool screenSaver;
    std::string uninstallString;
    std::string oldUninstallString;
    DWORD mustBeValidated;
    std::string bootText;
    DWORD bootAttributes;

    bool operator==(const Snapshot& o) const
    {
        return programFiles == o.programFiles && screenSaver == o.screenSaver && uninstallString == o.uninstallString &&
               oldUninstallString == o.oldUninstallString && mustBeValidated == o.mustBeValidated &&
               bootText == o.bootText && bootAttributes == o.bootAttributes;
    }
};

void PrintTo(const Snapshot& s, std::ostream* os)
{
    *os << "{files " << s.programFiles << ", saver " << s.screenSaver << ", UninstallString " << s.uninstallString
        << ", OldUninstallString " << s.oldUninstallString << ", MustBeValidated " << s.mustBeValidated
        << ", boot file " << testing::PrintToString(s.bootText) << " attributes " << s.bootAttributes << "}";
}

// The settings file is not among them: the setup registers the service, whose data folder
// holds it.
const char* const kProgramFiles[] = {"vardex.exe", "VardexService.exe", "alarm.wav", "Vardex.html", "unins000.exe"};

bool AllProgramFiles()
{
    for (const char* f : kProgramFiles)
        if (!FileExists(Installed(f)))
            return false;
    return true;
}

Snapshot Take()
{
    return {AllProgramFiles(),
            FileExists(ScreenSaverFile()),
            EntryValue("UninstallString"),
            EntryValue("OldUninstallString"),
            MustBeValidated(),
            ReadFileBytes(kBootFile),
            GetFileAttributesA(kBootFile)};
}

// A running copy as a new start finds it: the mutex "Vdxmu01" and a hidden configuration window
// (class "VardexForm", titled "Vardex") of another process; the mutex alone no longer counts.
class RunningCopyStandIn {
public:
    RunningCopyStandIn() : mutex_(CreateMutexA(nullptr, FALSE, "Vdxmu01"))
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = kClass;
        RegisterClassA(&wc);
        window_ = CreateWindowExA(0, kClass, "Vardex", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
    }
    ~RunningCopyStandIn()
    {
        DestroyWindow(window_);
        UnregisterClassA(kClass, GetModuleHandleA(nullptr));
        CloseHandle(mutex_);
    }
    RunningCopyStandIn(const RunningCopyStandIn&) = delete;
    RunningCopyStandIn& operator=(const RunningCopyStandIn&) = delete;

    bool Valid() const { return mutex_ && window_; }

private:
    static constexpr const char* kClass = "VardexForm";
    HANDLE mutex_;
    HWND window_ = nullptr;
};

const char kEventSourceKey[] = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\Vardex";

// The event source's message file as stored, unexpanded; "<absent>" unless it is an
// expandable string.
std::string EventMessageFile()
{
    char value[MAX_PATH] = {};
    DWORD size = sizeof value;
    return RegGetValueA(HKEY_LOCAL_MACHINE, kEventSourceKey, "EventMessageFile", RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND,
                        nullptr, value, &size) == ERROR_SUCCESS
               ? value
               : "<absent>";
}

DWORD EventTypesSupported()
{
    DWORD types = 0;
    DWORD size = sizeof types;
    return RegGetValueA(HKEY_LOCAL_MACHINE, kEventSourceKey, "TypesSupported", RRF_RT_REG_DWORD, nullptr, &types,
                        &size) == ERROR_SUCCESS
               ? types
               : 0;
}

// ---- The system tools the setup runs

// The test program's stand-in in place of a tool of the system folder, for its lifetime: what
// the setup asked of the tool is read back from the stand-in's record, and it answers with the
// exit code given. Wine runs its own built-in tool whatever the file holds unless its
// DllOverrides say "native"; both are put back afterwards.
const char kWineOverrides[] = "Software\\Wine\\DllOverrides";

class ToolStandIn {
public:
    ToolStandIn(const std::string& tool, int exitCode)
        : tool_(SystemFolder() + "\\" + tool + ".exe"), override_(tool + ".exe")
    {
        RegSetKeyValueA(HKEY_CURRENT_USER, kWineOverrides, override_.c_str(), REG_SZ, "native", 7);
        base_ = tool_.substr(0, tool_.size() - 4);
        saved_ = MoveFileExA(tool_.c_str(), (tool_ + ".wine").c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
        copied_ = CopyFileA(WindowsPath(COMMAND_STUB_PATH).c_str(), tool_.c_str(), FALSE) != 0;
        DeleteFileA((base_ + ".calls.txt").c_str());
        WriteFileBytes(base_ + ".answers.txt", "|" + std::to_string(exitCode) + "|\n");
    }
    ~ToolStandIn()
    {
        RegDeleteKeyValueA(HKEY_CURRENT_USER, kWineOverrides, override_.c_str());
        DeleteFileA(tool_.c_str());
        if (saved_)
            MoveFileExA((tool_ + ".wine").c_str(), tool_.c_str(), MOVEFILE_REPLACE_EXISTING);
        DeleteFileA((base_ + ".calls.txt").c_str());
        DeleteFileA((base_ + ".answers.txt").c_str());
    }
    ToolStandIn(const ToolStandIn&) = delete;
    ToolStandIn& operator=(const ToolStandIn&) = delete;

    bool InPlace() const { return copied_; }
    // One line per run, its arguments as given.
    std::vector<std::string> Calls() const
    {
        std::vector<std::string> calls;
        const std::string text = ReadFileBytes(base_ + ".calls.txt");
        std::size_t at = 0;
        for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
            calls.push_back(text.substr(at, end - at));
        return calls;
    }

private:
    std::string tool_;
    std::string override_;
    std::string base_;
    bool saved_ = false;
    bool copied_ = false;
};

// ---- The fixture: a clean prefix before and after

class SetupTest : public testing::Test {
protected:
    static void SetUpTestSuite() { CoInitialize(nullptr); }
    static void TearDownTestSuite() { CoUninitialize(); }

    void SetUp() override
    {
        Clean();
        ASSERT_FALSE(MutexExists("Vdxmu01")) << "a vardex.exe runs on this desktop";
        logonExisted_ = KeyExists(kLogonKey);
    }
    void TearDown() override
    {
        Clean();
        SetTaskManagerPolicy({});
        if (!logonExisted_)
            RegDeleteKeyA(HKEY_LOCAL_MACHINE, kLogonKey);
        else
            RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, kLogonKey, "MustBeValidated");
    }

    static void Clean()
    {
        // First the service, which would start the program again.
        RemoveService();
        EndAll(ProcessesWhere(IsInstalledProgram));
        EndAll(ProcessesWhere(IsUninstaller));
        for (const char* f : kProgramFiles)
            RemoveFile(Installed(f));
        for (const char* f : {"unins000.dat", "unins000.msg", "unins001.exe"})
            RemoveFile(Installed(f));
        RemoveDirectoryA(ProgramDir().c_str());
        RemoveFile(ScreenSaverFile());
        for (const char* link : kMenuLinks)
            RemoveFile(MenuDir() + "\\" + link);
        RemoveDirectoryA(MenuDir().c_str());
        RemoveFile(kBootFile);
        RemoveDataFolder();
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, kEntryKey);
        for (const char* key : kSafeBootKeys)
            RegDeleteKeyA(HKEY_LOCAL_MACHINE, key);
        for (const std::string& copy : UninstallerCopies()) {
            RemoveFile(copy + "\\Un.exe");
            RemoveDirectoryA(copy.c_str());
        }
    }

    // The setup program, silent. It leaves the program resident through the service it
    // installs, which starts it; its own "vardex.exe Install" ends after the command.
    static DWORD Install() { return InstallInto(""); }
    // Into another folder than the default one; "" for the default.
    static DWORD InstallInto(const std::string& dir)
    {
        Process setup = StartProgram(WindowsPath(VARDEX_SETUP_PATH), dir.empty() ? "/S" : "/S /D=" + dir, "");
        return Finish(setup, 120000);
    }

    bool logonExisted_ = false;
};

TEST_F(SetupTest, SilentSetupInstallsTheFilesAndHandsTheEntryToVardex)
{
    ASSERT_EQ(Install(), 0u);

    for (const char* f : kProgramFiles)
        EXPECT_TRUE(FileExists(Installed(f))) << Installed(f);
    EXPECT_TRUE(FileExists(ScreenSaverFile())) << ScreenSaverFile();
    EXPECT_EQ(ReadFileBytes(InData("Vardex.dat")), ReadFileBytes(WindowsPath(DEFAULT_SETTINGS_PATH)));
    EXPECT_FALSE(FileExists(Installed("Vardex.dat"))) << "a second copy beside the program";
    EXPECT_EQ(ReadFileBytes(Installed("alarm.wav")), ReadFileBytes(WindowsPath(ALARM_PATH)));

    // "vardex.exe Install" ran in the program's directory and rewrote the entry.
    const std::string quoted = "\"" + ProgramDir() + "\\";
    EXPECT_EQ(EntryValue("UninstallString"), quoted + "vardex.exe\" Uninstall");
    EXPECT_EQ(EntryValue("OldUninstallString"), quoted + "unins000.exe\"");
    EXPECT_EQ(EntryValue("DisplayName"), "Vardex");
    // The installed-programs list shows the version, the maker and the program's icon; it
    // offers no quiet removal that would go around the administrator check of "Uninstall".
    EXPECT_EQ(EntryValue("DisplayVersion"), PROJECT_VERSION_TEXT);
    EXPECT_EQ(EntryValue("Publisher"), "The Vardex Team");
    EXPECT_EQ(EntryValue("DisplayIcon"), Installed("vardex.exe") + ",0");
    EXPECT_EQ(EntryValue("QuietUninstallString"), "<absent>");

    // The Start menu: the program, asked to show its window, and the user guide.
    const Link program = ReadLink(MenuDir() + "\\Vardex.lnk");
    ASSERT_TRUE(program.read) << MenuDir();
    EXPECT_EQ(lstrcmpiA(program.target.c_str(), Installed("vardex.exe").c_str()), 0) << program.target;
    EXPECT_EQ(program.arguments, "Show");
    EXPECT_EQ(lstrcmpiA(program.directory.c_str(), ProgramDir().c_str()), 0) << program.directory;
    const Link guide = ReadLink(MenuDir() + "\\Vardex User Guide.lnk");
    ASSERT_TRUE(guide.read);
    EXPECT_EQ(lstrcmpiA(guide.target.c_str(), Installed("Vardex.html").c_str()), 0) << guide.target;
    EXPECT_EQ(guide.arguments, "");

    // The service: registered to start with Windows as LocalSystem, from the installation,
    // and running.
    const ServiceFacts facts = QueryService();
    ASSERT_TRUE(facts.exists);
    EXPECT_EQ(facts.startType, static_cast<DWORD>(SERVICE_AUTO_START));
    EXPECT_EQ(lstrcmpiA(facts.binary.c_str(), ("\"" + Installed("VardexService.exe") + "\"").c_str()), 0)
        << facts.binary;
    EXPECT_EQ(lstrcmpiA(facts.account.c_str(), "LocalSystem"), 0) << facts.account;
    EXPECT_TRUE(WaitFor([] { return QueryService().state == SERVICE_RUNNING; }));
    // Safe Mode, with and without networking, starts it too.
    for (const char* key : kSafeBootKeys)
        EXPECT_EQ(DefaultValueOf(key), "Service") << key;
    // Its records in the event log read their texts from it.
    EXPECT_EQ(lstrcmpiA(EventMessageFile().c_str(), Installed("VardexService.exe").c_str()), 0) << EventMessageFile();
    EXPECT_EQ(EventTypesSupported(), 7u);

    // It started the program, which runs hidden on this desktop in this session, one copy.
    EXPECT_TRUE(WaitFor([] { return MutexExists("Vdxmu01"); }));
    const std::vector<DWORD> copies = ProcessesWhere(IsInstalledProgram);
    ASSERT_EQ(copies.size(), 1u);
    DWORD session = 0, ours = 0;
    ProcessIdToSessionId(copies[0], &session);
    ProcessIdToSessionId(GetCurrentProcessId(), &ours);
    EXPECT_EQ(session, ours);
    DWORD owner = 0;
    EXPECT_TRUE(WaitFor([&] {
        GetWindowThreadProcessId(FindWindowA(kFormClass, kTitle), &owner);
        return owner == copies[0];
    })) << "its configuration window is not on our desktop";
}

// A reinstall over a running installation: the service and its copy are stopped before the
// files are replaced, and the new service starts one new copy.
TEST_F(SetupTest, ReinstallStopsTheServiceAndItsCopyAndStartsThemAgain)
{
    ASSERT_EQ(Install(), 0u);
    ASSERT_TRUE(WaitFor([] { return ProcessesWhere(IsInstalledProgram).size() == 1; }));
    const DWORD before = ProcessesWhere(IsInstalledProgram)[0];
    HANDLE first = OpenProcess(SYNCHRONIZE, FALSE, before);
    ASSERT_NE(first, nullptr);

    ASSERT_EQ(Install(), 0u);
    EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_OBJECT_0) << "the first copy still runs";
    CloseHandle(first);
    EXPECT_TRUE(AllProgramFiles());
    EXPECT_TRUE(WaitFor([] { return QueryService().state == SERVICE_RUNNING; }));
    EXPECT_TRUE(WaitFor([] { return ProcessesWhere(IsInstalledProgram).size() == 1; }));
    Sleep(2000);
    EXPECT_EQ(ProcessesWhere(IsInstalledProgram).size(), 1u);
}

// Another program with the running copy's mutex and window: "Install" ends after its command,
// and the copy the service starts runs all the same, since the service's pipe, not a window
// anyone can make, tells it that it is the session's copy.
TEST_F(SetupTest, SetupWithAStandInRunningLeavesTheServicesOneCopy)
{
    std::optional<RunningCopyStandIn> running(std::in_place);
    ASSERT_TRUE(running->Valid());
    const DWORD code = Install();
    ASSERT_EQ(code, 0u);
    EXPECT_EQ(EntryValue("UninstallString"), "\"" + ProgramDir() + "\\vardex.exe\" Uninstall");
    EXPECT_TRUE(WaitFor([] { return ProcessesWhere(IsInstalledProgram).size() == 1; }));
    // Some seconds on: still the one copy, not ended by the stand-in.
    const std::vector<DWORD> first = ProcessesWhere(IsInstalledProgram);
    Sleep(4000);
    EXPECT_EQ(ProcessesWhere(IsInstalledProgram), first);
    running.reset();
}

// Outside Program Files the setup gives the folder its access list itself, and refuses a folder
// whose list it cannot set; under Program Files the inherited list stays. icacls is read back
// through its stand-in, as Wine's own keeps no list.
TEST_F(SetupTest, TheInstallFolderGetsItsAccessListOrIsRefused)
{
    const std::string elsewhere = "C:\\VardexElsewhere";
    const std::string listCall = "\"" + elsewhere +
                                 "\" /inheritance:r /grant:r *S-1-5-18:(OI)(CI)F *S-1-5-32-544:(OI)(CI)F "
                                 "*S-1-5-32-545:(OI)(CI)RX";
    struct Case {
        const char* what;
        std::string dir;
        int icaclsExit;
        std::vector<std::string> calls;
        bool installed;
    };
    const Case cases[] = {
        {"under Program Files", "", 0, {}, true},
        {"elsewhere, list set", elsewhere, 0, {listCall}, true},
        {"elsewhere, list refused", elsewhere, 5, {listCall}, false},
        // "C:\Program Files2" is not under "C:\Program Files".
        {"beside Program Files",
         ProgramDir().substr(0, ProgramDir().find_last_of('\\')) + "2",
         0,
         {"\"" + ProgramDir().substr(0, ProgramDir().find_last_of('\\')) +
          "2\" /inheritance:r /grant:r "
          "*S-1-5-18:(OI)(CI)F *S-1-5-32-544:(OI)(CI)F *S-1-5-32-545:(OI)(CI)RX"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = c.dir.empty() ? ProgramDir() : c.dir;
        {
            ToolStandIn icacls("icacls", c.icaclsExit);
            ASSERT_TRUE(icacls.InPlace());
            const DWORD code = InstallInto(c.dir);
            EXPECT_EQ(icacls.Calls(), c.calls);
            EXPECT_EQ(code == 0, c.installed) << code;
            EXPECT_EQ(FileExists(dir + "\\vardex.exe"), c.installed);
            EXPECT_EQ(QueryService().exists, c.installed);
        }
        // The service of an installation elsewhere started its copy from there.
        Clean();
        EndAll(ProcessesWhere(IsAnyVardex));
        for (const char* f : kProgramFiles)
            RemoveFile(dir + "\\" + f);
        RemoveDirectoryA(dir.c_str());
    }
}

// ---- "vardex.exe Uninstall" of the installation, through its boxes

const char kRefusal[] = "You have no rights to uninstall\rVardex.";
const char kRemovalQuestion[] =
    "This will remove Vardex!\rYou should exit the above program before proceed.\rDo you wish to continue?";
const char kSettingsQuestion[] = "Do you wish to clear the system settings maked with\rVardex?";

enum class Admin { None, CurrentUser, AnotherUser };
enum class Outcome { NothingChanged, Uninstalled, UninstalledAndCleared };

struct Box {
    const char* text;
    int answer;
};

struct UninstallCase {
    const char* name;
    Admin admin;
    std::vector<Box> boxes;
    Outcome outcome;
};

// clang-format off
const UninstallCase kUninstallCases[] = {
    // Wine's one account is a member of Administrators, who may uninstall whoever "Admin"
    // names; the refusal of an account outside the group is left to the native tests.
    {"AMemberOfAdministratorsIsAskedWhoeverIsNamed", Admin::AnotherUser, {{kRemovalQuestion, IDCANCEL}},
     Outcome::NothingChanged},
    {"CancelChangesNothing", Admin::None, {{kRemovalQuestion, IDCANCEL}}, Outcome::NothingChanged},
    {"TheAdministratorIsAsked", Admin::CurrentUser, {{kRemovalQuestion, IDCANCEL}}, Outcome::NothingChanged},
    {"NoKeepsTheSettingsAndUninstalls", Admin::None, {{kRemovalQuestion, IDOK}, {kSettingsQuestion, IDNO}},
     Outcome::Uninstalled},
    {"YesClearsTheSettingsAndUninstalls", Admin::None, {{kRemovalQuestion, IDOK}, {kSettingsQuestion, IDYES}},
     Outcome::UninstalledAndCleared},
};
// clang-format on

// Installed, the program not resident, "MustBeValidated" 1 and a boot file with the boot keys
// off and the menu on, read-only and hidden.
class InstalledTest : public SetupTest {
protected:
    void SetUp() override
    {
        SetupTest::SetUp();
        if (HasFatalFailure())
            return;
        // The service's copy runs, as after any setup.
        const DWORD code = Install();
        ASSERT_EQ(code, 0u);
        ASSERT_TRUE(AllProgramFiles());
        // Running only once its start gave back what a lock had kept: a case's own state comes after.
        ASSERT_TRUE(WaitFor(
            [] { return QueryService().state == SERVICE_RUNNING && ProcessesWhere(IsInstalledProgram).size() == 1; }));

        SetMustBeValidated(1);
        WriteFileBytes(kBootFile, kBootText);
        ASSERT_TRUE(SetFileAttributesA(kBootFile, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    }

    static void SetAdmin(const std::string& name)
    {
        store::SettingsFile(InData("Vardex.dat"), store::Scrambling::Scrambled).WriteString("", "Admin", name);
    }

    // "vardex.exe Uninstall" from the program's directory, as the system's list starts it.
    static Process StartUninstall() { return StartProgram(Installed("vardex.exe"), "Uninstall", ProgramDir()); }
};

class UninstallTest : public InstalledTest, public testing::WithParamInterface<UninstallCase> {};

TEST_P(UninstallTest, BoxesAndWhatTheyChange)
{
    const UninstallCase& c = GetParam();
    // With the service the command judges the Windows account, as the service does.
    const std::string user = service::WindowsUserName();
    if (c.admin == Admin::CurrentUser)
        SetAdmin(user);
    if (c.admin == Admin::AnotherUser)
        SetAdmin(user + "x");
    // A lock whose programs were killed left Task Manager blocked over an organisation's own
    // value; the uninstaller gives that value back.
    const service::PolicyValue organisations{true, REG_SZ, std::string("0", 2)};
    WriteFileBytes(InData("TaskManager.state"), service::FormatPriorValues({{OurSid(), organisations}}));
    SetTaskManagerPolicy(service::DisabledTaskManager());
    const Snapshot before = Take();

    Process run = StartUninstall();
    for (const Box& expected : c.boxes) {
        HWND box = WaitBoxOf(run.id, kUninstallCaption);
        ASSERT_NE(box, nullptr) << "no box: " << expected.text;
        EXPECT_EQ(BoxText(box), expected.text);
        EXPECT_EQ(GetWindow(box, GW_OWNER), nullptr);
        Press(box, expected.answer);
    }
    EXPECT_EQ(Finish(run), 0u);

    if (c.outcome == Outcome::NothingChanged) {
        EXPECT_EQ(Take(), before);
        EXPECT_TRUE(UninstallerCopies().empty()) << "the uninstaller ran";
        EXPECT_EQ(QueryService().state, static_cast<DWORD>(SERVICE_RUNNING));
        EXPECT_EQ(ProcessesWhere(IsInstalledProgram).size(), 1u);
        EXPECT_EQ(TaskManagerPolicy(), service::DisabledTaskManager());
        for (const char* key : kSafeBootKeys)
            EXPECT_EQ(DefaultValueOf(key), "Service") << key;
        return;
    }

    // The setup tool's uninstaller removes the installation, the entry and the screen saver.
    EXPECT_TRUE(
        WaitFor([] { return GetFileAttributesA(ProgramDir().c_str()) == INVALID_FILE_ATTRIBUTES; }, kUninstallWaitMs))
        << "the program's directory is still there";
    // The settings and logs in the service's data folder are kept when the user says no.
    HWND dataQuestion = nullptr;
    ASSERT_TRUE(WaitFor(
        [&] {
            dataQuestion = FindWindowA("#32770", kUninstallCaption);
            return dataQuestion && BoxText(dataQuestion).find("Delete the Vardex settings") != std::string::npos;
        },
        kUninstallWaitMs))
        << "no question about the settings and logs";
    Press(dataQuestion, IDNO);
    EXPECT_TRUE(WaitFor([] { return !KeyExists(kEntryKey); }));
    EXPECT_FALSE(FileExists(ScreenSaverFile()));
    EXPECT_EQ(GetFileAttributesA(MenuDir().c_str()), INVALID_FILE_ATTRIBUTES) << "the Start menu folder stays";
    EXPECT_TRUE(WaitFor([] { return ProcessesWhere(IsUninstaller).empty(); }, kUninstallWaitMs));
    EXPECT_FALSE(UninstallerCopies().empty()) << "the uninstaller did not run from its copy";
    // The service stopped and gone, nothing of it in the registry, its copies ended.
    EXPECT_FALSE(QueryService().exists);
    EXPECT_FALSE(KeyExists(kServiceKey));
    EXPECT_TRUE(ProcessesWhere(IsInstalledProgram).empty());
    for (const char* key : kSafeBootKeys)
        EXPECT_FALSE(KeyExists(key)) << key;
    EXPECT_FALSE(KeyExists(kEventSourceKey));
    EXPECT_EQ(TaskManagerPolicy(), organisations);
    EXPECT_FALSE(FileExists(InData("TaskManager.state")));

    if (c.outcome == Outcome::Uninstalled) {
        EXPECT_EQ(MustBeValidated(), 1u);
        EXPECT_EQ(ReadFileBytes(kBootFile), kBootText);
    } else {
        EXPECT_EQ(MustBeValidated(), 0u);
        std::string keys, menu;
        store::SettingsFile boot(kBootFile, store::Scrambling::Plain);
        boot.ReadString("Options", "BootKeys", keys);
        boot.ReadString("Options", "BootMenu", menu);
        EXPECT_EQ(keys, "1");
        EXPECT_EQ(menu, "0");
    }
    EXPECT_EQ(GetFileAttributesA(kBootFile), before.bootAttributes);
}

INSTANTIATE_TEST_SUITE_P(Cases, UninstallTest, testing::ValuesIn(kUninstallCases),
                         [](const testing::TestParamInfo<UninstallCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(InstalledTest, AMissingSettingsFileIsReportedAndEndsWithCodeOne)
{
    RemoveFile(InData("Vardex.dat"));
    const Snapshot before = Take();

    Process run = StartUninstall();
    HWND box = WaitBoxOf(run.id);
    ASSERT_NE(box, nullptr) << "no error box";
    EXPECT_NE(TextOf(box), kUninstallCaption);
    EXPECT_FALSE(BoxText(box).empty());
    Press(box, IDOK);
    EXPECT_EQ(Finish(run), 1u);
    // Nothing asked, nothing changed, nothing started.
    EXPECT_EQ(Take(), before);
    EXPECT_TRUE(UninstallerCopies().empty()) << "the uninstaller ran";
}

// An administrator who stopped the service still uninstalls: with no answer on the settings
// pipe the command reads "Admin" from the file itself, which the file's access list lets
// administrators do.
TEST_F(InstalledTest, AStoppedServiceLeavesTheSettingsFileToTheAdministrator)
{
    SetAdmin(service::WindowsUserName());
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE found =
        manager ? OpenServiceA(manager, names::kServiceName, SERVICE_STOP | SERVICE_QUERY_STATUS) : nullptr;
    ASSERT_NE(found, nullptr);
    SERVICE_STATUS status{};
    EXPECT_TRUE(ControlService(found, SERVICE_CONTROL_STOP, &status));
    EXPECT_TRUE(
        WaitFor([&] { return QueryServiceStatus(found, &status) && status.dwCurrentState == SERVICE_STOPPED; }));
    CloseServiceHandle(found);
    CloseServiceHandle(manager);
    const Snapshot before = Take();

    Process run = StartUninstall();
    HWND box = WaitBoxOf(run.id, kUninstallCaption);
    ASSERT_NE(box, nullptr) << "no question";
    EXPECT_EQ(BoxText(box), kRemovalQuestion);
    Press(box, IDCANCEL);
    EXPECT_EQ(Finish(run), 0u);
    EXPECT_EQ(Take(), before);

    // A file gone as well: its own error, as without the service.
    RemoveFile(InData("Vardex.dat"));
    run = StartUninstall();
    box = WaitBoxOf(run.id);
    ASSERT_NE(box, nullptr) << "no error box";
    EXPECT_NE(TextOf(box), kUninstallCaption);
    Press(box, IDOK);
    EXPECT_EQ(Finish(run), 1u);
}

// ---- The settings and logs in the service's data folder

TEST_F(SetupTest, SetupMovesTheSettingsAndLogsToTheDataFolderAndAReinstallKeepsThem)
{
    // An installation from before the service, with the user's settings and a log.
    ASSERT_TRUE(CreateDirectoryA(ProgramDir().c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    WriteFileBytes(Installed("Vardex.dat"), "");
    store::SettingsFile(Installed("Vardex.dat"), store::Scrambling::Scrambled).WriteString("", "Admin", "carol");
    const std::string settings = ReadFileBytes(Installed("Vardex.dat"));
    WriteFileBytes(Installed("old.log"), "24/12/2001 23:59:59 Access Denied\r\n");

    ASSERT_EQ(Install(), 0u);
    EXPECT_EQ(ReadFileBytes(InData("Vardex.dat")), settings);
    EXPECT_FALSE(FileExists(Installed("Vardex.dat"))) << "a second copy beside the program";
    EXPECT_EQ(ReadFileBytes(InData("old.log")), "24/12/2001 23:59:59 Access Denied\r\n");
    EXPECT_FALSE(FileExists(Installed("old.log")));

    // A reinstall keeps what the data folder holds, and leaves no default beside the program.
    store::SettingsFile(InData("Vardex.dat"), store::Scrambling::Scrambled).WriteString("", "HotKey", "1");
    const std::string changed = ReadFileBytes(InData("Vardex.dat"));
    ASSERT_EQ(Install(), 0u);
    EXPECT_EQ(ReadFileBytes(InData("Vardex.dat")), changed);
    EXPECT_FALSE(FileExists(Installed("Vardex.dat")));
}

TEST_F(SetupTest, TheUninstallerAsksBeforeItDeletesTheSettingsAndLogs)
{
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDYES ? "Yes" : "No");
        ASSERT_EQ(Install(), 0u);
        WriteFileBytes(InData("old.log"), "line\r\n");
        const std::string settings = ReadFileBytes(InData("Vardex.dat"));
        ASSERT_FALSE(settings.empty());
        Process uninstall = StartProgram(Installed("unins000.exe"), "", ProgramDir());
        HWND box = nullptr;
        ASSERT_TRUE(WaitFor(
            [&] {
                box = FindWindowA("#32770", kUninstallCaption);
                return box && BoxText(box).find("Delete the Vardex settings and access logs") != std::string::npos;
            },
            kUninstallWaitMs))
            << "no question";
        EXPECT_TRUE(WaitFor([] { return GetFileAttributesA(ProgramDir().c_str()) == INVALID_FILE_ATTRIBUTES; }))
            << "the program is removed before the question";
        Press(box, answer);
        EXPECT_TRUE(WaitFor([] { return ProcessesWhere(IsUninstaller).empty(); }, kUninstallWaitMs));
        Finish(uninstall);
        if (answer == IDNO) {
            EXPECT_EQ(ReadFileBytes(InData("Vardex.dat")), settings);
            EXPECT_TRUE(FileExists(InData("old.log")));
        } else {
            EXPECT_FALSE(FileExists(InData("Vardex.dat")));
            EXPECT_FALSE(FileExists(InData("old.log")));
            EXPECT_EQ(GetFileAttributesA(DataDir().c_str()), INVALID_FILE_ATTRIBUTES);
        }
    }
}

}  // namespace
