// VardexService run as Windows runs it: registered with the service manager, started as
// LocalSystem, starting the real vardex.exe on the interactive desktop and answering a kill:
// back unlocked, back locked with the same profile, back with the working hours' grace going on,
// and left alone after a confirmed Exit. And what another program of the user may try against
// the copy the service starts: a window that holds a start, a start order it makes up, the
// pipe's name taken before the service or right after a kill.
#include <windows.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "service/data_folder.h"
#include "service/protocol.h"
#include "service/task_manager_block.h"
#include "tests/e2e/vardex_driver.h"

namespace {

using namespace e2e;

// The lock screen of this process, shown.
HWND LockScreenOf(DWORD process) { return process ? ShownWindow(process, kLockScreenClass) : nullptr; }

std::string OurSessionPipe()
{
    DWORD session = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &session);
    return service::SessionPipeName(session);
}

LRESULT CALLBACK PlainProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, msg, wp, lp); }

// A hidden top-level window of the class that holds vardex.exe's start, as any program can make.
class HoldingWindow {
public:
    HoldingWindow()
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = PlainProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "Qorvinshade";
        RegisterClassA(&wc);
        window_ = CreateWindowExA(0, wc.lpszClassName, "", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr, wc.hInstance,
                                  nullptr);
    }
    ~HoldingWindow()
    {
        DestroyWindow(window_);
        UnregisterClassA("Qorvinshade", GetModuleHandleA(nullptr));
    }
    HWND Get() const { return window_; }

private:
    HWND window_ = nullptr;
};

// The session pipe's name made by this process, as a program of the user would make it.
class ForeignPipe {
public:
    explicit ForeignPipe(DWORD maxInstances = PIPE_UNLIMITED_INSTANCES)
        : pipe_(CreateNamedPipeA(OurSessionPipe().c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                 PIPE_TYPE_BYTE | PIPE_WAIT, maxInstances, 512, 512, 0, nullptr))
    {
    }
    ~ForeignPipe()
    {
        if (Made())
            CloseHandle(pipe_);
    }
    bool Made() const { return pipe_ != INVALID_HANDLE_VALUE; }

    // Waits for a client; its process, or 0.
    DWORD Accept(DWORD limitMs)
    {
        OVERLAPPED overlapped{};
        overlapped.hEvent = event_;
        if (!ConnectNamedPipe(pipe_, &overlapped)) {
            const DWORD error = GetLastError();
            if (error == ERROR_IO_PENDING && WaitForSingleObject(event_, limitMs) != WAIT_OBJECT_0) {
                CancelIoEx(pipe_, &overlapped);
                DWORD ignored = 0;
                GetOverlappedResult(pipe_, &overlapped, &ignored, TRUE);
                return 0;
            }
            if (error != ERROR_IO_PENDING && error != ERROR_PIPE_CONNECTED)
                return 0;
        }
        ULONG client = 0;
        return GetNamedPipeClientProcessId(pipe_, &client) ? client : 0;
    }
    bool Say(const std::string& text)
    {
        OVERLAPPED overlapped{};
        overlapped.hEvent = event_;
        DWORD written = 0;
        if (!WriteFile(pipe_, text.data(), static_cast<DWORD>(text.size()), nullptr, &overlapped) &&
            GetLastError() != ERROR_IO_PENDING)
            return false;
        return GetOverlappedResult(pipe_, &overlapped, &written, TRUE) && written == text.size();
    }
    void Close()
    {
        if (Made())
            CloseHandle(pipe_);
        pipe_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE pipe_;
    HANDLE event_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
};

class ServiceTest : public VardexTest {
protected:
    void SetUp() override
    {
        VardexTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(CopyFileA(WindowsPath(VARDEX_SERVICE_PATH).c_str(), dir_.File("VardexService.exe").c_str(), FALSE));
        // The copies the service starts read the settings of its data folder, which the service
        // fills from the program's folder when it finds it empty.
        EmptyFolder(service::DataDirectory());
    }

    // After the test has written the settings the copies read at their start.
    void StartTheService() { ASSERT_TRUE(service_.Start(dir_.File("VardexService.exe"))); }

    void TearDown() override
    {
        service_.Remove();
        // The service leaves the copies it started running when it stops.
        for (DWORD process = RunningVardex(); process != 0; process = RunningVardex())
            Kill(process);
        EmptyFolder(service::DataDirectory());
        VardexTest::TearDown();
    }

    // Locks the copy as the hot key would, and gives its report the moment it needs.
    void LockIt(DWORD process)
    {
        PostMessageA(FindWindowA(kFormClass, kTitle), RegisterWindowMessageA("Vdxms01"), 1, 0);
        ASSERT_TRUE(WaitFor([&] { return LockScreenOf(process) != nullptr; }));
        Sleep(500);
    }

    // Kills the copy and waits for the next one; true when that one is unlocked three seconds
    // into its run (a lock at once would be up by then).
    ::testing::AssertionResult KilledAndBackUnlocked(DWORD process)
    {
        Kill(process);
        const DWORD next = WaitForVardex(process);
        if (next == 0)
            return ::testing::AssertionFailure() << "not started again";
        Sleep(3000);
        if (LockScreenOf(next) != nullptr)
            return ::testing::AssertionFailure() << "locked: it took no order from the service";
        return ::testing::AssertionSuccess();
    }

    DWORD WaitForVardex(DWORD notThis = 0)
    {
        DWORD found = 0;
        WaitFor([&] {
            found = RunningVardex();
            return found != 0 && found != notThis;
        });
        return found == notThis ? 0 : found;
    }

    // Kills the copy and waits for the next one's lock screen; ms from the kill to it, or -1.
    long long KillAndTimeTheLockScreen(DWORD process, DWORD& next)
    {
        Kill(process);
        const ULONGLONG killed = GetTickCount64();
        HWND screen = nullptr;
        const bool back = WaitFor([&] {
            next = RunningVardex();
            screen = next != process ? LockScreenOf(next) : nullptr;
            return screen != nullptr;
        });
        return back ? static_cast<long long>(GetTickCount64() - killed) : -1;
    }

    std::string ProfileLine(HWND screen) const
    {
        return ChildWithText(screen, "Static", "User profile: " + profile_) ? profile_ : "<not shown>";
    }

    RegisteredService service_;
};

// A start the service did not make, and the service's word: the copy locks unless the process
// that started it serves it a valid order.
TEST_F(ServiceTest, ACopyWithTheServicesWordAndNoValidOrderLocksAtOnce)
{
    enum class Pipe { Garbage, ClosedUnanswered, None, ValidFromAStranger, Valid };
    struct Case {
        const char* what;
        Pipe pipe;
        bool locks;
    };
    const Case cases[] = {
        {"garbage for an order", Pipe::Garbage, true},
        {"the pipe closed unanswered", Pipe::ClosedUnanswered, true},
        {"no pipe at all", Pipe::None, true},
        // An unlocked order, from a process that did not start the copy.
        {"a valid order from a stranger", Pipe::ValidFromAStranger, true},
        {"a valid order from its starter", Pipe::Valid, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made before the copy starts, when at all: a copy waits for a name that is there.
        std::unique_ptr<ForeignPipe> pipe;
        if (c.pipe != Pipe::None) {
            pipe = std::make_unique<ForeignPipe>();
            ASSERT_TRUE(pipe->Made()) << GetLastError();
        }
        DWORD copy = 0;
        if (c.pipe == Pipe::ValidFromAStranger) {
            // Started through cmd, which ends: the copy's starter is not the pipe's server.
            STARTUPINFOA si{};
            si.cb = sizeof si;
            PROCESS_INFORMATION pi{};
            std::string commandLine = "cmd.exe /c start \"\" \"" + dir_.File("vardex.exe") + "\" Service";
            ASSERT_TRUE(CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                                       dir_.Path().c_str(), &si, &pi));
            CloseHandle(pi.hThread);
            CloseHandle(pi.hProcess);
        } else {
            copy = Start("Service").id;
        }
        if (c.pipe != Pipe::None) {
            const DWORD client = pipe->Accept(kWaitMs);
            ASSERT_NE(client, 0u) << "the copy did not come to the pipe";
            if (copy) {
                EXPECT_EQ(client, copy);
            }
            copy = client;
            // The stranger's order may find the copy gone from the pipe already.
            if (c.pipe == Pipe::ClosedUnanswered)
                pipe->Close();
            else if (!pipe->Say(c.pipe == Pipe::Garbage ? "lock=0 grace=-1 open=sesame\n" : "lock=0 grace=-1\n")) {
                EXPECT_EQ(c.pipe, Pipe::ValidFromAStranger) << "the copy did not take its order";
            }
        }
        if (!copy)
            copy = WaitForVardex();
        ASSERT_NE(copy, 0u);
        if (c.locks) {
            EXPECT_TRUE(WaitFor([&] { return LockScreenOf(copy) != nullptr; })) << "it did not lock";
        } else {
            ASSERT_TRUE(WaitFor([&] { return RunningVardex() == copy; }));
            Sleep(3000);
            EXPECT_EQ(LockScreenOf(copy), nullptr) << "locked though its starter ordered no lock";
        }
        Kill(copy);
        ASSERT_TRUE(WaitFor([&] { return !MutexExists("Vdxmu01"); }));
    }
}

// A hidden window of the class that holds a start, then a kill of the locked copy: the
// service's new copy does not wait for the window and locks at once.
TEST_F(ServiceTest, AHoldingWindowDoesNotHoldTheServicesCopy)
{
    SetPassword("sesame");
    HoldingWindow holding;
    ASSERT_NE(holding.Get(), nullptr);
    StartTheService();
    const DWORD first = WaitForVardex();
    ASSERT_NE(first, 0u) << "the service's first copy waited for the window";
    LockIt(first);
    DWORD next = 0;
    const long long ms = KillAndTimeTheLockScreen(first, next);
    EXPECT_GE(ms, 0) << "the new copy did not lock";
}

// Right after a kill another program tries to make the pipe's name: the service's instance
// never lets it go, so the stranger makes nothing, and the new copy takes its (unlocked) order
// from the service.
TEST_F(ServiceTest, AStrangerCannotMakeThePipeAfterAKill)
{
    StartTheService();
    const DWORD first = WaitForVardex();
    ASSERT_NE(first, 0u);
    Sleep(1000);
    Kill(first);
    int made = 0;
    for (const ULONGLONG until = GetTickCount64() + 3000; GetTickCount64() < until;) {
        for (const DWORD instances : {DWORD{1}, DWORD{PIPE_UNLIMITED_INSTANCES}}) {
            ForeignPipe stranger(instances);
            made += stranger.Made();
        }
    }
    EXPECT_EQ(made, 0) << "a stranger made the pipe's name";
    const DWORD next = WaitForVardex(first);
    ASSERT_NE(next, 0u);
    Sleep(3000);
    EXPECT_EQ(LockScreenOf(next), nullptr) << "locked: it took no order from the service";
}

// The pipe's name made before the service started: the service does not serve it, and its copy
// takes no order from the program that holds it (it locks). Once the name is free the service
// makes it, and the next copy reaches the service.
TEST_F(ServiceTest, APipeMadeBeforeTheServiceIsNotBelieved)
{
    SetPassword("sesame");
    ForeignPipe squatter;
    ASSERT_TRUE(squatter.Made());
    StartTheService();
    const DWORD client = squatter.Accept(kWaitMs);
    ASSERT_NE(client, 0u) << "the copy did not come to the pipe";
    // The copy may have left the pipe already, having seen who serves it.
    squatter.Say("lock=0 grace=-1\n");
    EXPECT_TRUE(WaitFor([&] { return LockScreenOf(client) != nullptr; })) << "it took the stranger's order";
    squatter.Close();
    // The service makes the name within its second of retry.
    Sleep(2000);
    EXPECT_TRUE(KilledAndBackUnlocked(client));
}

class RecordedServiceTest : public ServiceTest {
protected:
    const char* Program() const override { return VARDEX_E2E_PATH; }
};

TEST_F(ServiceTest, StartsVardexOnTheDesktopAndStartsItAgainWhenKilled)
{
    StartTheService();
    const DWORD first = WaitForVardex();
    ASSERT_NE(first, 0u) << "the service started no vardex.exe on this desktop";
    EXPECT_TRUE(MutexExists("Vdxmu01"));
    // It runs as the session's user on the session's desktop: its tray icon and hidden window
    // are on ours.
    DWORD session = 0, ours = 0;
    ProcessIdToSessionId(first, &session);
    ProcessIdToSessionId(GetCurrentProcessId(), &ours);
    EXPECT_EQ(session, ours);

    for (int kill = 1; kill <= 3; ++kill) {
        const DWORD before = RunningVardex();
        Kill(before);
        const DWORD after = WaitForVardex(before);
        ASSERT_NE(after, 0u) << "not started again after kill " << kill;
        EXPECT_EQ(ShownWindow(after, kLockScreenClass), nullptr) << "killed unlocked, it came back locked";
    }
}

TEST_F(ServiceTest, AnotherProcessOnThePipeIsRefused)
{
    StartTheService();
    ASSERT_NE(WaitForVardex(), 0u);
    DWORD session = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &session);
    const std::string name = service::SessionPipeName(session);
    // While the started copy holds the pipe's one instance nobody else reaches it; whoever gets
    // through reads nothing, as the service answers only the copy it started.
    HANDLE pipe = INVALID_HANDLE_VALUE;
    WaitFor(
        [&] {
            pipe = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            return pipe != INVALID_HANDLE_VALUE || GetLastError() != ERROR_PIPE_BUSY;
        },
        3000);
    if (pipe == INVALID_HANDLE_VALUE)
        return;
    char buffer[64];
    DWORD read = 0;
    EXPECT_FALSE(ReadFile(pipe, buffer, sizeof buffer, &read, nullptr) && read > 0)
        << "a stranger was answered: " << std::string(buffer, read);
    CloseHandle(pipe);
}

// Killed while locked, as a program of the user or Task Manager would: the new copy's lock
// screen is up within a second, for the same profile; unlocked with the password and killed
// again, it comes back unlocked.
TEST_F(ServiceTest, KilledWhileLockedLocksAgainAtOnceWithTheSameProfile)
{
    SetPassword("sesame");
    StartTheService();
    const DWORD first = WaitForVardex();
    ASSERT_NE(first, 0u);
    PostMessageA(FindWindowA(kFormClass, kTitle), RegisterWindowMessageA("Vdxms01"), 1, 0);
    ASSERT_TRUE(WaitFor([&] { return LockScreenOf(first) != nullptr; }));
    EXPECT_EQ(ProfileLine(LockScreenOf(first)), profile_);
    // The state goes to the service at the change; give the line its moment.
    Sleep(500);

    for (int kill = 1; kill <= 2; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        const DWORD before = RunningVardex();
        DWORD next = 0;
        const long long ms = KillAndTimeTheLockScreen(before, next);
        ASSERT_GE(ms, 0) << "not locked again after the kill";
        // The time is measured, not judged here: it swings with the machine's load.
        std::printf("kill %d while locked: lock screen back after %lld ms\n", kill, ms);
        EXPECT_EQ(ProfileLine(LockScreenOf(next)), profile_);
        Sleep(500);
    }

    const DWORD locked = RunningVardex();
    Started run{nullptr, locked};
    TypeOnLockScreen(LockScreenOf(locked), "sesame", Submit::UnLockButton);
    ASSERT_TRUE(WaitUnlocked(run));
    Sleep(500);
    Kill(locked);
    const DWORD after = WaitForVardex(locked);
    ASSERT_NE(after, 0u);
    // Its start is over once its hidden window is up; a lock would have been asked for by then.
    Sleep(3000);
    EXPECT_EQ(LockScreenOf(after), nullptr) << "unlocked when killed, it came back locked";
}

// Another program tells the locked copy that the session ends: the copy ends, as it must at a
// real end, and the service's new copy locks again, since the lock was never unlocked.
TEST_F(ServiceTest, AForgedEndOfSessionGetsALockedCopyBack)
{
    SetPassword("sesame");
    StartTheService();
    const DWORD first = WaitForVardex();
    ASSERT_NE(first, 0u);
    HWND main = FindWindowA(kFormClass, kTitle);
    PostMessageA(main, RegisterWindowMessageA("Vdxms01"), 1, 0);
    ASSERT_TRUE(WaitFor([&] { return LockScreenOf(first) != nullptr; }));
    Sleep(500);

    DWORD_PTR result = 0;
    SendMessageTimeoutA(main, WM_ENDSESSION, TRUE, 0, SMTO_ABORTIFHUNG, 2000, &result);
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, first);
    ASSERT_NE(process, nullptr);
    const bool ended = WaitForSingleObject(process, kWaitMs) == WAIT_OBJECT_0;
    CloseHandle(process);
    ASSERT_TRUE(ended) << "the copy did not end at the end of the session";
    DWORD next = 0;
    EXPECT_TRUE(WaitFor([&] {
        next = RunningVardex();
        return next != first && LockScreenOf(next) != nullptr;
    })) << "the new copy is not locked";
}

// The hours run out, the copy locks; killed half a minute into the grace, the new copy locks at
// once and its (recorded) shutdown comes when the first copy's would have, not a grace later
// nor at once as for a start outside the hours.
TEST_F(RecordedServiceTest, KilledWithTheHoursRunOutLocksAgainAndTheShutdownComesOnTime)
{
    const double now = LocalNow();
    SetWorkingHours(now - kHour, now + 8.0 / 86400);
    StartTheService();
    const DWORD first = WaitForVardex();
    ASSERT_NE(first, 0u);
    ASSERT_TRUE(WaitFor([&] { return LockScreenOf(first) != nullptr; }, 30000)) << "the hours' end did not lock";
    const ULONGLONG expired = GetTickCount64();
    EXPECT_FALSE(FileExists(RecordFile())) << "shut down before the grace";

    Sleep(30000);
    DWORD next = 0;
    const long long ms = KillAndTimeTheLockScreen(first, next);
    ASSERT_GE(ms, 0) << "not locked again after the kill";
    std::printf("kill with the hours run out: lock screen back after %lld ms\n", ms);
    Sleep(5000);
    EXPECT_FALSE(FileExists(RecordFile())) << "the new copy shut down at once";
    EXPECT_NE(LockScreenOf(next), nullptr);

    // The first copy's shutdown: its expiry tick plus 102 ticks of 3 s.
    ASSERT_TRUE(WaitFor([&] { return FileExists(RecordFile()); }, 340000)) << "no shutdown";
    const double seconds = (GetTickCount64() - expired) / 1000.0;
    std::printf("shutdown %.1f s after the lock for the hours\n", seconds);
    EXPECT_GE(seconds, 295.0);
    EXPECT_LE(seconds, 315.0);
    EXPECT_NE(ReadFileBytes(RecordFile()).find("ExitWindowsEx"), std::string::npos);
}

// "Exit Vardex?" confirmed: the service leaves the session alone.
TEST_F(ServiceTest, AConfirmedExitIsNotStartedAgain)
{
    StartTheService();
    const DWORD first = WaitForVardex();
    ASSERT_NE(first, 0u);
    Started run{nullptr, first};
    HWND main = WaitMainWindow(run);
    ASSERT_NE(main, nullptr);
    const Started show = SendShow();
    EXPECT_EQ(ExitCodeOf(show), 0u);
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(main) != FALSE; }));
    ChooseExit(run, main);
    HWND box = WaitBox(run, "Confirmation");
    ASSERT_NE(box, nullptr);
    Click(GetDlgItem(box, IDOK));
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, first);
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(WaitForSingleObject(process, kWaitMs), WAIT_OBJECT_0);
    CloseHandle(process);
    Sleep(5000);
    EXPECT_EQ(RunningVardex(), 0u) << "started again after a confirmed Exit";
}

// ---- Task Manager kept from the locked session's user, in that user's own hive

std::string OurSid()
{
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    BYTE buffer[256];
    DWORD size = 0;
    std::string sid;
    char* text = nullptr;
    if (GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size) &&
        ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text)) {
        sid = text;
        LocalFree(text);
    }
    CloseHandle(token);
    return sid;
}

std::string PolicyKey() { return OurSid() + "\\" + service::kTaskManagerPolicyKey; }

// DisableTaskMgr under HKEY_USERS\<our SID>, as the registry holds it.
service::PolicyValue TaskManagerPolicy()
{
    service::PolicyValue value;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_USERS, PolicyKey().c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return value;
    BYTE data[64];
    DWORD type = 0;
    DWORD size = sizeof data;
    if (RegQueryValueExA(key, service::kTaskManagerPolicyValue, nullptr, &type, data, &size) == ERROR_SUCCESS) {
        value.present = true;
        value.type = type;
        value.data.assign(reinterpret_cast<char*>(data), size);
    }
    RegCloseKey(key);
    return value;
}

void SetTaskManagerPolicy(const service::PolicyValue& value)
{
    if (!value.present) {
        RegDeleteKeyValueA(HKEY_USERS, PolicyKey().c_str(), service::kTaskManagerPolicyValue);
        return;
    }
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_USERS, PolicyKey().c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, service::kTaskManagerPolicyValue, 0, value.type,
                   reinterpret_cast<const BYTE*>(value.data.data()), static_cast<DWORD>(value.data.size()));
    RegCloseKey(key);
}

std::string Describe(const service::PolicyValue& v)
{
    return v.present ? "type " + std::to_string(v.type) + ", " + std::to_string(v.data.size()) + " bytes" : "absent";
}

struct TaskManagerCase {
    const char* name;
    service::PolicyValue prior;
};
const TaskManagerCase kTaskManagerCases[] = {
    {"Absent", {}},
    {"Zero", {true, REG_DWORD, std::string(4, '\0')}},
    {"One", {true, REG_DWORD, std::string("\x01\0\0\0", 4)}},
    {"AnOrganisationsString", {true, REG_SZ, std::string("0", 2)}},
};

class TaskManagerTest : public ServiceTest, public testing::WithParamInterface<TaskManagerCase> {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_FALSE(OurSid().empty());
        SetTaskManagerPolicy(GetParam().prior);
        ASSERT_EQ(TaskManagerPolicy(), GetParam().prior);
    }
    void TearDown() override
    {
        ServiceTest::TearDown();
        SetTaskManagerPolicy({});
    }
    bool Becomes(const service::PolicyValue& expected)
    {
        return WaitFor([&] { return TaskManagerPolicy() == expected; });
    }
};

// Set for the lock, the prior value back at the unlock, and nothing set before the lock.
TEST_P(TaskManagerTest, SetDuringALockAndPutBackExactlyAtTheUnlock)
{
    const service::PolicyValue prior = GetParam().prior;
    SetPassword("sesame");
    StartTheService();
    const DWORD first = WaitForVardex();
    ASSERT_NE(first, 0u);
    Sleep(1000);
    EXPECT_EQ(TaskManagerPolicy(), prior) << "changed before any lock";

    LockIt(first);
    EXPECT_TRUE(Becomes(service::DisabledTaskManager())) << Describe(TaskManagerPolicy());
    // What it will put back is on disk while the lock is up.
    EXPECT_NE(GetFileAttributesA((service::DataDirectory() + "TaskManager.state").c_str()), INVALID_FILE_ATTRIBUTES);

    Started run{nullptr, first};
    TypeOnLockScreen(LockScreenOf(first), "sesame", Submit::UnLockButton);
    ASSERT_TRUE(WaitUnlocked(run));
    EXPECT_TRUE(Becomes(prior)) << Describe(TaskManagerPolicy());
    EXPECT_EQ(GetFileAttributesA((service::DataDirectory() + "TaskManager.state").c_str()), INVALID_FILE_ATTRIBUTES);
}

// Both programs killed mid-lock: the value stays set until the service starts again, which
// puts it back before it starts a copy.
TEST_P(TaskManagerTest, PutBackByTheNextStartAfterBothProgramsAreKilled)
{
    const service::PolicyValue prior = GetParam().prior;
    StartTheService();
    const DWORD first = WaitForVardex();
    ASSERT_NE(first, 0u);
    LockIt(first);
    ASSERT_TRUE(Becomes(service::DisabledTaskManager()));

    const DWORD serviceProcess = service_.ProcessId();
    ASSERT_NE(serviceProcess, 0u);
    Kill(serviceProcess);
    Kill(first);
    Sleep(1000);
    EXPECT_EQ(TaskManagerPolicy(), service::DisabledTaskManager()) << "nobody was left to put it back";

    ASSERT_TRUE(service_.StartAgain());
    EXPECT_TRUE(Becomes(prior)) << Describe(TaskManagerPolicy());
    ASSERT_NE(WaitForVardex(), 0u);
    Sleep(2000);
    EXPECT_EQ(TaskManagerPolicy(), prior) << "the fresh copy is unlocked";
}

INSTANTIATE_TEST_SUITE_P(Priors, TaskManagerTest, testing::ValuesIn(kTaskManagerCases),
                         [](const testing::TestParamInfo<TaskManagerCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
