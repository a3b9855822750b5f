// The Windows Installer package run by msiexec in the harness's prefix, silently, as an
// administrator deploys it: the installation and its running service, the first settings it
// passes on, an upgrade to a package of a higher version, and the uninstall. Everything the
// package and the tests put into the prefix is removed before and after each test.
#include <windows.h>

#include <msi.h>
#include <objbase.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "service/client/settings_client.h"
#include "service/task_manager_block.h"
#include "store/settings_file.h"
#include "tests/e2e/installation.h"
#include "tests/e2e/vardex_driver.h"

namespace {

using namespace e2e;

const char kServiceKey[] = "SYSTEM\\CurrentControlSet\\Services\\VardexService";
const char kEventSourceKey[] = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\Vardex";
const char kInstallSettingsKey[] = "SOFTWARE\\Vardex\\Install";
const char kUpgradeCode[] = "{7D3C2B1A-5E4F-4A6B-9C8D-0E1F2A3B4C5D}";
// The component of the Start menu folder, whose key path is the folder itself.
const char kMenuComponent[] = "{3F6A1C2E-8B7D-4E5F-A1B2-C3D4E5F60718}";
// Where the package goes, the screen saver and the settings apart.
const char* const kProgramFiles[] = {"vardex.exe", "VardexService.exe", "alarm.wav", "Vardex.html"};
// msiexec runs the whole transaction, services included; a loaded machine needs its time.
constexpr DWORD kMsiexecWaitMs = 180000;

bool IsInstalledProgram(const std::string&, const std::string& image)
{
    return lstrcmpiA(image.c_str(), Installed("vardex.exe").c_str()) == 0;
}

std::string Package() { return WindowsPath(VARDEX_MSI_PATH); }
std::string NextPackage() { return WindowsPath(VARDEX_MSI_NEXT_PATH); }

// msiexec's exit code: 0 done, 1603 failed, 1618 another installation running.
DWORD Msiexec(const std::string& arguments)
{
    Process run = StartProgram(SystemFolder() + "\\msiexec.exe", arguments, "");
    return Finish(run, kMsiexecWaitMs);
}
DWORD Install(const std::string& package, const std::string& properties = "")
{
    return Msiexec("/i \"" + package + "\" /qn" + (properties.empty() ? "" : " " + properties));
}

// The product codes Windows Installer has under the package's upgrade code.
std::vector<std::string> InstalledProducts()
{
    std::vector<std::string> products;
    char product[39] = {};
    for (DWORD i = 0; MsiEnumRelatedProductsA(kUpgradeCode, 0, i, product) == ERROR_SUCCESS; ++i)
        products.push_back(product);
    return products;
}
std::string ProductInfo(const std::string& product, const char* property)
{
    char value[MAX_PATH] = {};
    DWORD size = sizeof value;
    return MsiGetProductInfoA(product.c_str(), property, value, &size) == ERROR_SUCCESS ? value : "<absent>";
}

// A value as the registry holds it: its type and its text (a DWORD as its number).
struct RegistryValue {
    DWORD type = REG_NONE;
    std::string text = "<absent>";
};
RegistryValue MachineValue(const char* key, const char* name)
{
    RegistryValue value;
    BYTE data[1024] = {};
    DWORD size = sizeof data - 1;
    if (RegGetValueA(HKEY_LOCAL_MACHINE, key, name, RRF_RT_ANY | RRF_NOEXPAND, &value.type, data, &size) !=
        ERROR_SUCCESS)
        return value;
    value.text = value.type == REG_DWORD ? std::to_string(*reinterpret_cast<DWORD*>(data))
                                         : std::string(reinterpret_cast<char*>(data));
    return value;
}

std::string SettingOf(const std::string& section, const std::string& key)
{
    std::string value = "<absent>";
    try {
        store::SettingsFile(InData("Vardex.dat"), store::Scrambling::Scrambled).ReadString(section, key, value);
    } catch (const std::exception&) {
        return "<no file>";
    }
    return value;
}

// Where Windows Installer put the Start menu folder: all users' on Windows, as the package is
// per machine; Wine resolves ProgramMenuFolder to the user's own whatever ALLUSERS says.
std::string PackageMenuDir(const std::string& product)
{
    char path[MAX_PATH] = {};
    DWORD size = sizeof path;
    MsiGetComponentPathA(product.c_str(), kMenuComponent, path, &size);
    std::string dir = path;
    if (!dir.empty() && dir.back() == '\\')
        dir.pop_back();
    return dir;
}

std::string UserMenuDir()
{
    char dir[MAX_PATH] = {};
    SHGetFolderPathA(nullptr, CSIDL_PROGRAMS, nullptr, SHGFP_TYPE_CURRENT, dir);
    return std::string(dir) + "\\Vardex";
}

HWND LockScreenOf(DWORD process) { return process ? ShownWindow(process, kLockScreenClass) : nullptr; }

// The copy the service started, once it shows its hidden configuration window.
DWORD WaitForTheServicesCopy(DWORD notThis = 0)
{
    DWORD found = 0;
    WaitFor([&] {
        found = RunningVardex();
        return found != 0 && found != notThis && ProcessesWhere(IsInstalledProgram).size() == 1;
    });
    return found != notThis ? found : 0;
}

class MsiTest : public testing::Test {
protected:
    static void SetUpTestSuite() { CoInitialize(nullptr); }
    static void TearDownTestSuite() { CoUninitialize(); }

    void SetUp() override
    {
        Clean();
        ASSERT_TRUE(InstalledProducts().empty()) << "a Vardex package stays installed in the prefix";
        ASSERT_FALSE(MutexExists("Vdxmu01")) << "a vardex.exe runs on this desktop";
    }
    void TearDown() override
    {
        Clean();
        SetTaskManagerPolicy({});
    }

    static void Clean()
    {
        for (const std::string& product : InstalledProducts())
            Msiexec("/x " + product + " /qn");
        RemoveService();
        EndAll(ProcessesWhere(IsInstalledProgram));
        for (const char* f : kProgramFiles)
            RemoveFile(Installed(f));
        RemoveDirectoryA(ProgramDir().c_str());
        RemoveFile(ScreenSaverFile());
        for (const std::string& menu : {MenuDir(), UserMenuDir()}) {
            for (const char* link : kMenuLinks)
                RemoveFile(menu + "\\" + link);
            RemoveDirectoryA(menu.c_str());
        }
        RemoveDataFolder();
        for (const char* key : kSafeBootKeys)
            RegDeleteKeyA(HKEY_LOCAL_MACHINE, key);
        for (const char* key : {kEventSourceKey, kInstallSettingsKey, "SOFTWARE\\Vardex"})
            RegDeleteKeyA(HKEY_LOCAL_MACHINE, key);
    }
};

TEST_F(MsiTest, SilentInstallLaysOutVardexAndRunsTheServiceAndItsCopy)
{
    ASSERT_EQ(Install(Package()), 0u);

    for (const char* f : kProgramFiles)
        EXPECT_TRUE(FileExists(Installed(f))) << Installed(f);
    EXPECT_TRUE(FileExists(ScreenSaverFile())) << ScreenSaverFile();
    // As after the setup program: the default settings in the service's data folder only.
    EXPECT_EQ(ReadFileBytes(InData("Vardex.dat")), ReadFileBytes(WindowsPath(DEFAULT_SETTINGS_PATH)));
    EXPECT_FALSE(FileExists(Installed("Vardex.dat"))) << "a second copy beside the program";

    // The installed-programs entry is Windows Installer's own.
    const std::vector<std::string> products = InstalledProducts();
    ASSERT_EQ(products.size(), 1u);
    EXPECT_EQ(ProductInfo(products[0], "VersionString"), PROJECT_VERSION_TEXT);
    EXPECT_EQ(ProductInfo(products[0], "Publisher"), "The Vardex Team");

    const std::string menu = PackageMenuDir(products[0]);
    std::printf("Start menu folder: %s\n", menu.c_str());
    EXPECT_TRUE(lstrcmpiA(menu.c_str(), MenuDir().c_str()) == 0 || lstrcmpiA(menu.c_str(), UserMenuDir().c_str()) == 0)
        << menu;
    const Link program = ReadLink(menu + "\\Vardex.lnk");
    ASSERT_TRUE(program.read) << menu;
    EXPECT_EQ(lstrcmpiA(program.target.c_str(), Installed("vardex.exe").c_str()), 0) << program.target;
    EXPECT_EQ(program.arguments, "Show");
    // A directory of Windows Installer ends in its separator.
    EXPECT_EQ(lstrcmpiA(program.directory.c_str(), (ProgramDir() + "\\").c_str()), 0) << program.directory;
    const Link guide = ReadLink(menu + "\\Vardex User Guide.lnk");
    ASSERT_TRUE(guide.read);
    EXPECT_EQ(lstrcmpiA(guide.target.c_str(), Installed("Vardex.html").c_str()), 0) << guide.target;

    const ServiceFacts facts = QueryService();
    ASSERT_TRUE(facts.exists);
    EXPECT_EQ(facts.startType, static_cast<DWORD>(SERVICE_AUTO_START));
    EXPECT_EQ(lstrcmpiA(facts.account.c_str(), "LocalSystem"), 0) << facts.account;
    // Windows Installer writes the path in quotes; Wine's writes it bare. Either way it is the
    // installed program and nothing after it.
    std::string binary = facts.binary;
    if (binary.size() > 2 && binary.front() == '"' && binary.back() == '"')
        binary = binary.substr(1, binary.size() - 2);
    EXPECT_EQ(lstrcmpiA(binary.c_str(), Installed("VardexService.exe").c_str()), 0) << facts.binary;
    std::printf("service image path as written: %s\n", facts.binary.c_str());
    EXPECT_TRUE(WaitFor([] { return QueryService().state == SERVICE_RUNNING; }));
    for (const char* key : kSafeBootKeys)
        EXPECT_EQ(DefaultValueOf(key), "Service") << key;

    // The event source: the service's own message table, its path expanded where it is read.
    const RegistryValue messages = MachineValue(kEventSourceKey, "EventMessageFile");
    EXPECT_EQ(messages.type, static_cast<DWORD>(REG_EXPAND_SZ));
    EXPECT_EQ(lstrcmpiA(messages.text.c_str(), Installed("VardexService.exe").c_str()), 0) << messages.text;
    const RegistryValue types = MachineValue(kEventSourceKey, "TypesSupported");
    EXPECT_EQ(types.type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(types.text, "7");
    // Nothing was passed for the service to apply.
    EXPECT_FALSE(KeyExists(kInstallSettingsKey));

    // The service started the program on this desktop, one copy.
    const DWORD copy = WaitForTheServicesCopy();
    ASSERT_NE(copy, 0u) << "no copy of the installed vardex.exe shows its window here";
    Sleep(2000);
    EXPECT_EQ(ProcessesWhere(IsInstalledProgram).size(), 1u);
}

// Killed while locked, as a user's program would: the service's next copy locks at once.
TEST_F(MsiTest, ALockedCopyKilledComesBackLocked)
{
    ASSERT_EQ(Install(Package()), 0u);
    const DWORD first = WaitForTheServicesCopy();
    ASSERT_NE(first, 0u);
    // Its first report to the service comes with its hidden lock screen.
    ASSERT_TRUE(WaitFor([&] { return !LockScreensOf(first).empty(); }));
    PostMessageA(FindWindowA(kFormClass, kTitle), RegisterWindowMessageA("Vdxms01"), 1, 0);
    ASSERT_TRUE(WaitFor([&] { return LockScreenOf(first) != nullptr; }));
    // The state goes to the service at the change; give the line its moment.
    Sleep(500);

    Kill(first);
    DWORD next = 0;
    EXPECT_TRUE(WaitFor([&] {
        next = RunningVardex();
        return next != 0 && next != first && LockScreenOf(next) != nullptr;
    })) << "the copy after the kill is not locked";
}

// ADMIN and LOCKATSTARTUP reach the settings file through the service, which deletes them
// once applied; the name becomes the account's SID.
TEST_F(MsiTest, PropertiesSetTheFirstSettingsThroughTheService)
{
    const std::string user = service::WindowsUserName();
    ASSERT_FALSE(user.empty());
    ASSERT_EQ(Install(Package(), "ADMIN=\"" + user + "\" LOCKATSTARTUP=1"), 0u);

    EXPECT_TRUE(WaitFor([] { return !KeyExists(kInstallSettingsKey); })) << "the service left them";
    EXPECT_EQ(SettingOf("", "Admin"), OurSid());
    EXPECT_EQ(SettingOf(".Default", "StartUp"), "1");
    // The copy the service starts reads them: it locks at its start.
    const DWORD copy = WaitForTheServicesCopy();
    ASSERT_NE(copy, 0u);
    EXPECT_TRUE(WaitFor([&] { return LockScreenOf(copy) != nullptr; })) << "not locked at start-up";
}

// A value the service refuses changes nothing in the file, and is not kept for later.
TEST_F(MsiTest, ARefusedPropertyLeavesTheSettingsAsTheyWere)
{
    ASSERT_EQ(Install(Package(), "ADMIN=nobody-here LOCKATSTARTUP=yes"), 0u);

    EXPECT_TRUE(WaitFor([] { return !KeyExists(kInstallSettingsKey); }));
    EXPECT_EQ(ReadFileBytes(InData("Vardex.dat")), ReadFileBytes(WindowsPath(DEFAULT_SETTINGS_PATH)));
}

// A package of a higher version replaces the installed one in place: one product afterwards,
// the new version, and the settings and logs of the data folder as they were.
TEST_F(MsiTest, AnUpgradeReplacesTheProductAndKeepsTheSettingsAndLogs)
{
    ASSERT_EQ(Install(Package()), 0u);
    ASSERT_NE(WaitForTheServicesCopy(), 0u);
    store::SettingsFile(InData("Vardex.dat"), store::Scrambling::Scrambled).WriteString("", "HotKey", "1234");
    const std::string settings = ReadFileBytes(InData("Vardex.dat"));
    WriteFileBytes(InData("old.log"), "18/12/2026 10:00:00 Access Denied\r\n");

    ASSERT_EQ(Install(NextPackage()), 0u);

    const std::vector<std::string> products = InstalledProducts();
    ASSERT_EQ(products.size(), 1u);
    EXPECT_EQ(ProductInfo(products[0], "VersionString"), NEXT_VERSION_TEXT);
    EXPECT_EQ(ReadFileBytes(InData("Vardex.dat")), settings);
    EXPECT_EQ(ReadFileBytes(InData("old.log")), "18/12/2026 10:00:00 Access Denied\r\n");
    for (const char* f : kProgramFiles)
        EXPECT_TRUE(FileExists(Installed(f))) << Installed(f);
    EXPECT_TRUE(FileExists(ScreenSaverFile()));
    EXPECT_TRUE(QueryService().exists);
    EXPECT_TRUE(WaitFor([] { return QueryService().state == SERVICE_RUNNING; }));
    EXPECT_NE(WaitForTheServicesCopy(), 0u);
}

// msiexec /x: the service stopped and deleted, its copies ended, Task Manager given back, every
// key and program file gone; the settings stay in the data folder, as a silent uninstall of the
// setup program leaves them.
TEST_F(MsiTest, SilentUninstallRemovesTheServiceItsKeysAndTheFiles)
{
    ASSERT_EQ(Install(Package()), 0u);
    ASSERT_NE(WaitForTheServicesCopy(), 0u);
    const std::string menu = PackageMenuDir(InstalledProducts().at(0));
    ASSERT_TRUE(FileExists(menu + "\\Vardex.lnk")) << menu;
    // A lock whose programs were killed left Task Manager blocked over an organisation's own
    // value.
    const service::PolicyValue organisations{true, REG_SZ, std::string("0", 2)};
    WriteFileBytes(InData("TaskManager.state"), service::FormatPriorValues({{OurSid(), organisations}}));
    SetTaskManagerPolicy(service::DisabledTaskManager());

    ASSERT_EQ(Msiexec("/x \"" + Package() + "\" /qn"), 0u);

    EXPECT_TRUE(InstalledProducts().empty());
    EXPECT_FALSE(QueryService().exists);
    EXPECT_FALSE(KeyExists(kServiceKey));
    for (const char* key : kSafeBootKeys)
        EXPECT_FALSE(KeyExists(key)) << key;
    EXPECT_FALSE(KeyExists(kEventSourceKey));
    EXPECT_TRUE(ProcessesWhere(IsInstalledProgram).empty());
    EXPECT_EQ(TaskManagerPolicy(), organisations);
    for (const char* f : kProgramFiles)
        EXPECT_FALSE(FileExists(Installed(f))) << Installed(f);
    EXPECT_EQ(GetFileAttributesA(ProgramDir().c_str()), INVALID_FILE_ATTRIBUTES) << "the program folder stays";
    EXPECT_FALSE(FileExists(ScreenSaverFile()));
    EXPECT_EQ(GetFileAttributesA(menu.c_str()), INVALID_FILE_ATTRIBUTES) << "the Start menu folder stays";
    EXPECT_TRUE(FileExists(InData("Vardex.dat")));
}

}  // namespace
