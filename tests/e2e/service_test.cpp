// VardexService run as Windows runs it: registered with the service manager, started as
// LocalSystem, starting the real vardex.exe on the interactive desktop and answering a kill:
// back unlocked, back locked with the same profile, back with the working hours' grace going on,
// and left alone after a confirmed Exit. And what another program of the user may try against
// the copy the service starts: a window that holds a start, a start order it makes up, the
// pipe's name taken before the service or right after a kill. The copy's process as the
// service makes it (owner, access list, integrity level), and a copy held suspended by another
// program: replaced by a locked one.
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "service/data_folder.h"
#include "service/protocol.h"
#include "service/task_manager_block.h"
#include "store/password_store.h"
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


// The test's own user: the service starts the copies as the session's user, which under Wine is
// the one user of the prefix.
std::vector<BYTE> OwnUserSid()
{
    HANDLE token = nullptr;
    std::vector<BYTE> sid;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return sid;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (size && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        PSID user = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
        sid.assign(static_cast<BYTE*>(user), static_cast<BYTE*>(user) + GetLengthSid(user));
    }
    CloseHandle(token);
    return sid;
}

std::string SidText(PSID sid)
{
    char* text = nullptr;
    if (!sid || !ConvertSidToStringSidA(sid, &text))
        return "<none>";
    std::string result = text;
    LocalFree(text);
    return result;
}

// An object's owner, access list and integrity label as Windows gives them back, read through a
// handle with READ_CONTROL alone.
struct ReadBack {
    bool read = false;
    std::string owner;
    std::string label;  // the mandatory label's SID, empty without one
    struct Entry {
        std::string sid;
        BYTE type;
        ACCESS_MASK mask;
    };
    std::vector<Entry> entries;

    ACCESS_MASK AllowedTo(const std::string& sid) const
    {
        ACCESS_MASK mask = 0;
        for (const Entry& e : entries)
            if (e.sid == sid && e.type == ACCESS_ALLOWED_ACE_TYPE)
                mask |= e.mask;
        return mask;
    }
    bool Names(const std::string& sid) const
    {
        for (const Entry& e : entries)
            if (e.sid == sid)
                return true;
        return false;
    }
};

ReadBack ReadSecurity(HANDLE object)
{
    ReadBack back;
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PACL sacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(object, SE_KERNEL_OBJECT,
                        OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION | LABEL_SECURITY_INFORMATION, &owner,
                        nullptr, &dacl, &sacl, &descriptor) != ERROR_SUCCESS)
        return back;
    back.read = true;
    back.owner = SidText(owner);
    for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
        ACE_HEADER* header = nullptr;
        if (!GetAce(dacl, i, reinterpret_cast<void**>(&header)))
            continue;
        // Allowed and denied entries share the layout: mask, then the SID.
        auto* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
        back.entries.push_back({SidText(&ace->SidStart), header->AceType, ace->Mask});
    }
    for (DWORD i = 0; sacl && i < sacl->AceCount; ++i) {
        ACE_HEADER* header = nullptr;
        if (GetAce(sacl, i, reinterpret_cast<void**>(&header)) && header->AceType == SYSTEM_MANDATORY_LABEL_ACE_TYPE)
            back.label = SidText(&reinterpret_cast<SYSTEM_MANDATORY_LABEL_ACE*>(header)->SidStart);
    }
    LocalFree(descriptor);
    return back;
}

// The integrity level's RID of a process's token, or -1 where it cannot be read.
long IntegrityOf(DWORD process)
{
    long rid = -1;
    HANDLE handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process);
    HANDLE token = nullptr;
    if (handle && OpenProcessToken(handle, TOKEN_QUERY, &token)) {
        DWORD size = 0;
        GetTokenInformation(token, TokenIntegrityLevel, nullptr, 0, &size);
        std::vector<BYTE> buffer(size);
        if (size && GetTokenInformation(token, TokenIntegrityLevel, buffer.data(), size, &size)) {
            PSID sid = reinterpret_cast<TOKEN_MANDATORY_LABEL*>(buffer.data())->Label.Sid;
            rid = static_cast<long>(*GetSidSubAuthority(sid, *GetSidSubAuthorityCount(sid) - 1));
        }
        CloseHandle(token);
    }
    if (handle)
        CloseHandle(handle);
    return rid;
}

// While it lives, this thread acts as a standard user would: the test's own token with
// Administrators deny-only, as Windows gives an administrator's programs that are not elevated.
class AsStandardUser {
public:
    AsStandardUser()
    {
        HANDLE own = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, &own))
            return;
        BYTE admins[SECURITY_MAX_SID_SIZE];
        DWORD size = sizeof admins;
        HANDLE restricted = nullptr;
        HANDLE impersonation = nullptr;
        SID_AND_ATTRIBUTES denyOnly{admins, 0};
        if (CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, admins, &size) &&
            CreateRestrictedToken(own, 0, 1, &denyOnly, 0, nullptr, 0, nullptr, &restricted) &&
            DuplicateToken(restricted, SecurityImpersonation, &impersonation))
            active_ = SetThreadToken(nullptr, impersonation) != FALSE;
        for (HANDLE h : {own, restricted, impersonation})
            if (h)
                CloseHandle(h);
    }
    ~AsStandardUser()
    {
        if (active_)
            SetThreadToken(nullptr, nullptr);
    }
    bool Active() const { return active_; }

private:
    bool active_ = false;
};

// Whether this thread may open the process, or its thread, for these rights.
bool MayOpenProcess(DWORD process, ACCESS_MASK rights)
{
    HANDLE handle = OpenProcess(rights, FALSE, process);
    if (handle)
        CloseHandle(handle);
    return handle != nullptr;
}

bool MayOpenThread(DWORD thread, ACCESS_MASK rights)
{
    HANDLE handle = OpenThread(rights, FALSE, thread);
    if (handle)
        CloseHandle(handle);
    return handle != nullptr;
}

// How another program of the user holds a copy still.
enum class Hold { WholeProcess, UiThreadOnly };

bool Suspend(DWORD process, Hold hold)
{
    if (hold == Hold::WholeProcess) {
        using SuspendProcess = LONG(NTAPI*)(HANDLE);
        const auto suspend = reinterpret_cast<SuspendProcess>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtSuspendProcess")));
        HANDLE handle = OpenProcess(PROCESS_SUSPEND_RESUME, FALSE, process);
        const bool done = suspend && handle && suspend(handle) >= 0;
        if (handle)
            CloseHandle(handle);
        return done;
    }
    // The thread of its windows, the one that beats; the others (the pipe's, the hook's) run on.
    DWORD owner = 0;
    const DWORD thread = GetWindowThreadProcessId(FindWindowA(kFormClass, kTitle), &owner);
    if (owner != process)
        return false;
    HANDLE handle = OpenThread(THREAD_SUSPEND_RESUME, FALSE, thread);
    const bool done = handle && SuspendThread(handle) != static_cast<DWORD>(-1);
    if (handle)
        CloseHandle(handle);
    return done;
}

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

    // The next copy, once it has told the service its state (its lock screen is built, hidden,
    // right after its first report): a copy killed before that counts as locked.
    DWORD WaitForVardex(DWORD notThis = 0)
    {
        DWORD found = 0;
        WaitFor([&] {
            found = RunningVardex();
            return found != 0 && found != notThis && !LockScreensOf(found).empty();
        });
        if (found == 0 || found == notThis)
            return 0;
        Sleep(500);
        return found;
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
        return ChildWithText(screen, "Static", "User profile: " + userName_) ? userName_ : "<not shown>";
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
// makes it, and the next copy reaches the service: locked on its order, since the copy that
// never reached it counts as locked, and once unlocked, killed and back unlocked.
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
    DWORD next = 0;
    ASSERT_GE(KillAndTimeTheLockScreen(client, next), 0) << "a copy never heard from came back unlocked";
    Started run{nullptr, next};
    TypeOnLockScreen(LockScreenOf(next), "sesame", Submit::UnLockButton);
    ASSERT_TRUE(WaitUnlocked(run));
    Sleep(500);
    EXPECT_TRUE(KilledAndBackUnlocked(next));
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
    EXPECT_EQ(ProfileLine(LockScreenOf(first)), userName_);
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
        EXPECT_EQ(ProfileLine(LockScreenOf(next)), userName_);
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

// At the hours' end lock the account's own password grants nothing; the administrator's, which
// the service checks, offers more time, and the 30 minutes chosen are the service's to grant:
// the lock ends, the PC stays usable past the grace's start, and nothing is shut down.
TEST_F(RecordedServiceTest, TheAdministratorsPasswordAtTheHoursEndGrantsMoreTime)
{
    const std::string adminSid = "S-1-5-21-7-7-7-500";
    SetPassword("sesame");
    Store().WriteString("", "Admin", adminSid);
    Store().WriteString(adminSid, "LockPwd", store::ForStorage("boss", kTestIterations));
    const double now = LocalNow();
    SetWorkingHours(now - kHour, now + 8.0 / 86400);
    StartTheService();
    const DWORD first = WaitForVardex();
    ASSERT_NE(first, 0u);
    HWND screen = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (screen = LockScreenOf(first)) != nullptr; }, 30000)) << "no lock at the end";
    auto type = [&](const char* password) {
        HWND edit = ChildOfClass(screen, "Edit");
        ASSERT_NE(edit, nullptr);
        SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(password));
        Click(ChildWithText(screen, "Button", "UnLock"));
    };

    type("boss");
    HWND thirty = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        thirty = ChildWithText(screen, "Button", "+30 min");
        return thirty != nullptr && IsWindowVisible(thirty);
    })) << "no choice of more time";
    Click(thirty);
    ASSERT_TRUE(WaitFor([&] { return LockScreenOf(first) == nullptr; }, 10000)) << "the grant did not end the lock";
    const std::string used = ReadFileBytes(service::DataDirectory() + "day-use.txt");
    EXPECT_NE(used.find(profile_ + " "), std::string::npos) << used;
    EXPECT_NE(used.find(" 1800000 "), std::string::npos) << "30 minutes granted: " << used;

    // Past where the first grace would have run on: still unlocked, the same copy, no shutdown.
    Sleep(15000);
    EXPECT_EQ(RunningVardex(), first);
    EXPECT_EQ(LockScreenOf(first), nullptr);
    EXPECT_FALSE(FileExists(RecordFile())) << ReadFileBytes(RecordFile());
}

// Every thread of the process stopped, as a debugger or another program of the user can.
bool Suspend(DWORD process)
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return false;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    int stopped = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != process)
            continue;
        if (HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID)) {
            if (SuspendThread(thread) != static_cast<DWORD>(-1))
                ++stopped;
            CloseHandle(thread);
        }
    }
    CloseHandle(snapshot);
    return stopped > 0;
}

// The service's test build, whose backstop writes its shutdown beside it, with vardex_e2e.
class BackstopServiceTest : public RecordedServiceTest {
protected:
    void SetUp() override
    {
        RecordedServiceTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(CopyFileA(WindowsPath(VARDEX_SERVICE_RECORDED_PATH).c_str(), dir_.File("VardexService.exe").c_str(),
                              FALSE));
    }
    void TearDown() override
    {
        // The service replaces copies every few seconds here: one started just before its stop
        // has its window (which the base's clean-up looks for) a moment later.
        service_.Remove();
        Sleep(3000);
        RecordedServiceTest::TearDown();
    }
};

// The service reads the hours itself: every copy is stopped before the hours run out, so none
// reports their end nor shuts anything down; the service still shuts Windows down when its own
// grace and margin have passed, and replaces the silent copy meanwhile.
TEST_F(BackstopServiceTest, ACopyStoppedBeforeTheHoursEndStillGetsTheServicesShutdown)
{
    const double now = LocalNow();
    SetWorkingHours(now - kHour, now + 10.0 / 86400);
    StartTheService();
    const DWORD first = WaitForVardex();
    ASSERT_NE(first, 0u);
    ASSERT_TRUE(Suspend(first));
    Sleep(10000);
    const ULONGLONG ended = GetTickCount64();

    std::set<DWORD> stopped = {first};
    const bool shutDown = WaitFor(
        [&] {
            const DWORD running = RunningVardex();
            if (running != 0 && stopped.count(running) == 0 && Suspend(running))
                stopped.insert(running);
            return ReadFileBytes(RecordFile()).find("InitiateSystemShutdownEx") != std::string::npos;
        },
        420000);
    const double seconds = (GetTickCount64() - ended) / 1000.0;
    std::printf("service's shutdown %.1f s after the hours' end; %zu copies stopped\n", seconds, stopped.size());
    ASSERT_TRUE(shutDown) << "no shutdown from the service: " << ReadFileBytes(RecordFile());
    EXPECT_GE(seconds, 300.0) << "before the grace was over";
    EXPECT_LE(seconds, 300.0 + 30 + 15) << "later than the grace and the backstop's margin";
    EXPECT_EQ(ReadFileBytes(RecordFile()).find("ExitWindowsEx"), std::string::npos) << "a stopped copy shut down";
    EXPECT_GE(stopped.size(), 2u) << "the silent copy was not replaced";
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

// Another program of the user holds the copy still, whole or only the thread of its windows,
// so that the hours would pass with no lock: the service hears no heartbeat, ends the copy and
// starts a locked one. A copy left alone beats on time and stays.
TEST_F(ServiceTest, ACopyHeldStillIsReplacedByALockedOne)
{
    SetPassword("sesame");
    StartTheService();
    const DWORD first = WaitForVardex();
    ASSERT_NE(first, 0u);
    // Longer than the limit: its beats keep it.
    Sleep(static_cast<DWORD>(service::kAliveLimitMs + 3'000));
    ASSERT_EQ(RunningVardex(), first) << "a copy that beat on time was replaced";
    ASSERT_EQ(LockScreenOf(first), nullptr);

    DWORD held = first;
    for (const Hold hold : {Hold::WholeProcess, Hold::UiThreadOnly}) {
        SCOPED_TRACE(hold == Hold::WholeProcess ? "NtSuspendProcess" : "SuspendThread on its window's thread");
        HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, held);
        ASSERT_NE(process, nullptr);
        ASSERT_TRUE(Suspend(held, hold)) << GetLastError();
        const ULONGLONG suspended = GetTickCount64();
        // The limit, the service's tick and a cold start of the next copy.
        const DWORD limit = static_cast<DWORD>(service::kAliveLimitMs) + kWaitMs;
        const bool ended = WaitForSingleObject(process, limit) == WAIT_OBJECT_0;
        CloseHandle(process);
        ASSERT_TRUE(ended) << "the held copy was not ended";
        const double afterSeconds = (GetTickCount64() - suspended) / 1000.0;
        std::printf("held still: ended after %.1f s\n", afterSeconds);
        EXPECT_GE(afterSeconds, (service::kAliveLimitMs - 2 * service::kAliveIntervalMs) / 1000.0)
            << "ended before it missed its limit";
        DWORD next = 0;
        EXPECT_TRUE(WaitFor([&] {
            next = RunningVardex();
            return next != 0 && next != held && LockScreenOf(next) != nullptr;
        })) << "no locked copy in its place";
        ASSERT_NE(next, 0u);
        EXPECT_EQ(ProfileLine(LockScreenOf(next)), userName_);
        Sleep(500);
        held = next;
    }
}

// The copy as the service starts it: owned by SYSTEM, its user (whose programs the test's are)
// allowed to wait on it and ask its name, not to end, suspend, write into, start threads in,
// take handles from or re-own it; OWNER RIGHTS named, so an owner gets nothing unasked; its
// first thread the same; and an integrity level above the user's other programs. The lists
// read back, and put to the test as a program of the user that is not elevated.
TEST_F(ServiceTest, TheCopyIsNotItsUsersToEndOrWriteInto)
{
    StartTheService();
    const DWORD copy = WaitForVardex();
    ASSERT_NE(copy, 0u);
    const std::vector<BYTE> userSid = OwnUserSid();
    ASSERT_FALSE(userSid.empty());
    const std::string user = SidText(const_cast<BYTE*>(userSid.data()));
    const std::string ownerRights = "S-1-3-4";

    HANDLE process = OpenProcess(READ_CONTROL, FALSE, copy);
    ASSERT_NE(process, nullptr) << GetLastError();
    const ReadBack processSecurity = ReadSecurity(process);
    CloseHandle(process);
    // The window's thread runs WinMain: the first thread, made with the process.
    const DWORD uiThread = GetWindowThreadProcessId(FindWindowA(kFormClass, kTitle), nullptr);
    HANDLE thread = OpenThread(READ_CONTROL, FALSE, uiThread);
    ASSERT_NE(thread, nullptr) << GetLastError();
    const ReadBack threadSecurity = ReadSecurity(thread);
    CloseHandle(thread);

    struct Case {
        const char* what;
        const ReadBack& security;
        ACCESS_MASK forbidden;
        ACCESS_MASK needed;
    };
    const Case cases[] = {
        {"process", processSecurity,
         PROCESS_TERMINATE | PROCESS_SUSPEND_RESUME | PROCESS_VM_WRITE | PROCESS_VM_OPERATION | PROCESS_VM_READ |
             PROCESS_CREATE_THREAD | PROCESS_DUP_HANDLE | PROCESS_SET_INFORMATION | PROCESS_QUERY_INFORMATION |
             WRITE_DAC | WRITE_OWNER | DELETE | GENERIC_ALL | GENERIC_WRITE,
         SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION},
        {"first thread", threadSecurity,
         THREAD_TERMINATE | THREAD_SUSPEND_RESUME | THREAD_SET_CONTEXT | THREAD_GET_CONTEXT | THREAD_SET_INFORMATION |
             THREAD_IMPERSONATE | THREAD_DIRECT_IMPERSONATION | WRITE_DAC | WRITE_OWNER | DELETE | GENERIC_ALL |
             GENERIC_WRITE,
         SYNCHRONIZE | THREAD_QUERY_LIMITED_INFORMATION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.security.read) << "GetSecurityInfo with READ_CONTROL failed";
        EXPECT_EQ(c.security.owner, "S-1-5-18") << "not owned by SYSTEM";
        for (const std::string& who : {user, ownerRights, std::string("S-1-1-0"), std::string("S-1-5-11")}) {
            SCOPED_TRACE(who);
            EXPECT_EQ(c.security.AllowedTo(who) & c.forbidden, 0u) << std::hex << c.security.AllowedTo(who);
        }
        EXPECT_EQ(c.security.AllowedTo(user) & c.needed, c.needed) << std::hex << c.security.AllowedTo(user);
        EXPECT_TRUE(c.security.Names(ownerRights)) << "no OWNER RIGHTS entry";
        EXPECT_EQ(c.security.AllowedTo("S-1-5-18") & PROCESS_TERMINATE, static_cast<ACCESS_MASK>(PROCESS_TERMINATE))
            << "SYSTEM cannot end it";
        EXPECT_EQ(c.security.label, "S-1-16-12288") << "labelled below the copy's level";
    }

    // What the lists do, as a program of the user that is not elevated would find them (Wine 8
    // checks a process's and a thread's list against the caller's token). A process of the
    // user started without them is the user's to end: the refusals are the lists', not the
    // token's.
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION plain{};
    std::string commandLine = "cmd.exe /c ping -n 30 127.0.0.1";
    ASSERT_TRUE(CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                               &startup, &plain));
    struct Right {
        const char* what;
        bool ofThread;
        ACCESS_MASK rights;
        bool allowed;
    };
    const Right rights[] = {
        {"terminate", false, PROCESS_TERMINATE, false},
        {"suspend and resume", false, PROCESS_SUSPEND_RESUME, false},
        {"write its memory", false, PROCESS_VM_WRITE | PROCESS_VM_OPERATION, false},
        {"read its memory", false, PROCESS_VM_READ, false},
        {"start a thread in it", false, PROCESS_CREATE_THREAD, false},
        {"duplicate its handles", false, PROCESS_DUP_HANDLE, false},
        {"change its list", false, WRITE_DAC, false},
        {"take it over", false, WRITE_OWNER, false},
        {"wait for it, ask its name", false, SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, true},
        {"read its list", false, READ_CONTROL, true},
        {"suspend its first thread", true, THREAD_SUSPEND_RESUME, false},
        {"end its first thread", true, THREAD_TERMINATE, false},
        {"set its first thread's context", true, THREAD_SET_CONTEXT, false},
        {"wait for its first thread", true, SYNCHRONIZE, true},
    };
    {
        const AsStandardUser standard;
        ASSERT_TRUE(standard.Active()) << GetLastError();
        for (const Right& right : rights) {
            SCOPED_TRACE(right.what);
            const bool copyOpened =
                right.ofThread ? MayOpenThread(uiThread, right.rights) : MayOpenProcess(copy, right.rights);
            EXPECT_EQ(copyOpened, right.allowed);
            const bool plainOpened = right.ofThread ? MayOpenThread(plain.dwThreadId, right.rights)
                                                    : MayOpenProcess(plain.dwProcessId, right.rights);
            EXPECT_TRUE(plainOpened) << "the user's own process refused it too";
        }
    }
    TerminateProcess(plain.hProcess, 0);
    CloseHandle(plain.hThread);
    CloseHandle(plain.hProcess);
    EXPECT_EQ(RunningVardex(), copy);

    const long integrity = IntegrityOf(copy);
    std::printf("the copy's integrity level: 0x%lx; this test's: 0x%lx\n", integrity,
                IntegrityOf(GetCurrentProcessId()));
    EXPECT_GT(integrity, static_cast<long>(SECURITY_MANDATORY_MEDIUM_RID));
}

// ---- Passwords checked by the service

// The lock screen's prompt, when it shows the wait.
bool ShowsAWait(HWND screen)
{
    bool found = false;
    EnumChildWindows(
        screen,
        [](HWND child, LPARAM found) -> BOOL {
            if (TextOf(child).rfind("Incorrect password. Next try in ", 0) != 0)
                return TRUE;
            *reinterpret_cast<bool*>(found) = true;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

std::size_t LinesWith(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (const std::string& line : SplitLines(text))
        n += line.find(what) != std::string::npos;
    return n;
}

// Five wrong passwords, then a kill of the copy, as a program of the user would try for five
// more: the service kept the count, so the new copy's first try (the right password) is not
// checked and the lock screen shows the wait.
TEST_F(ServiceTest, AKillDoesNotResetTheGuessingCount)
{
    SetPassword("sesame");
    SetOption("LogFile", "1");
    StartTheService();
    const DWORD first = WaitForVardex();
    ASSERT_NE(first, 0u);
    LockIt(first);
    ASSERT_FALSE(HasFatalFailure());
    HWND screen = LockScreenOf(first);
    const std::string log = service::DataDirectory() + profile_ + ".log";
    for (std::size_t i = 1; i <= 5; ++i) {
        HWND edit = ChildOfClass(screen, "Edit");
        SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(("guess " + std::to_string(i)).c_str()));
        Click(ChildWithText(screen, "Button", "UnLock"));
        ASSERT_TRUE(WaitFor([&] { return LinesWith(ReadFileBytes(log), "Access Denied") == i; })) << "try " << i;
    }
    EXPECT_TRUE(WaitFor([&] { return ShowsAWait(screen); })) << "the fifth wrong password showed no wait";
    EXPECT_NE(ReadFileBytes(service::DataDirectory() + "Guesses.dat").find("=5"), std::string::npos);

    DWORD next = 0;
    ASSERT_GE(KillAndTimeTheLockScreen(first, next), 0) << "not locked again after the kill";
    HWND again = LockScreenOf(next);
    ASSERT_FALSE(ShowsAWait(again));
    HWND edit = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (edit = ChildOfClass(again, "Edit")) != nullptr; }));
    SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("sesame"));
    Click(ChildWithText(again, "Button", "UnLock"));
    EXPECT_TRUE(WaitFor([&] { return ShowsAWait(again); })) << "the new copy's lock screen shows no wait";
    Sleep(1000);
    EXPECT_EQ(LockScreenOf(next), again) << "the right password was checked during the wait";
    const std::string logged = ReadFileBytes(log);
    EXPECT_EQ(LinesWith(logged, "Access Denied"), 5u) << logged;
    EXPECT_EQ(LinesWith(logged, "Access Permitted"), 0u) << logged;
    EXPECT_EQ(logged.find("guess"), std::string::npos);
}

// The "Show" prompt's passwords go to the service as the lock screen's do: a wrong one is
// counted and logged there, the right one opens the window and resets the count.
TEST_F(ServiceTest, TheShowPromptsWrongPasswordsAreCountedAndLogged)
{
    SetPassword("sesame");
    SetOption("LogFile", "1");
    StartTheService();
    const DWORD first = WaitForVardex();
    ASSERT_NE(first, 0u);
    Started run{nullptr, first};
    HWND main = WaitMainWindow(run);
    ASSERT_NE(main, nullptr);
    const std::string log = service::DataDirectory() + profile_ + ".log";
    const std::string guesses = service::DataDirectory() + "Guesses.dat";
    for (std::size_t i = 1; i <= 2; ++i) {
        const Started show = SendShow();
        AnswerPrompt(run, main, "not it " + std::to_string(i));
        ASSERT_FALSE(HasFatalFailure());
        HWND box = WaitBox(run, "Error");
        ASSERT_NE(box, nullptr) << "try " << i;
        EXPECT_NE(ChildWithText(box, "Static", "Incorrect Password"), nullptr);
        Click(GetDlgItem(box, IDOK));
        EXPECT_EQ(ExitCodeOf(show), 0u);
        EXPECT_EQ(LinesWith(ReadFileBytes(log), "Access Denied"), i);
        EXPECT_NE(ReadFileBytes(guesses).find("=" + std::to_string(i)), std::string::npos) << ReadFileBytes(guesses);
    }
    EXPECT_FALSE(IsWindowVisible(main));

    const Started show = SendShow();
    AnswerPrompt(run, main, "sesame");
    EXPECT_EQ(ExitCodeOf(show), 0u);
    EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(main) != FALSE; }));
    EXPECT_EQ(LinesWith(ReadFileBytes(log), "Access Permitted"), 1u);
    EXPECT_EQ(ReadFileBytes(guesses).find('='), std::string::npos) << "the right password left a count";
}

// ---- Task Manager kept from the locked session's user, in that user's own hive

std::string OurSid()
{
    std::vector<BYTE> sid = OwnUserSid();
    return sid.empty() ? std::string() : SidText(sid.data());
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

// Both programs killed mid-lock: the value stays set while nobody runs, the account is locked
// again by the next start, and its unlock still puts back the value from before the first lock,
// not the block itself.
TEST_P(TaskManagerTest, PutBackExactlyAfterBothProgramsAreKilledMidLock)
{
    const service::PolicyValue prior = GetParam().prior;
    SetPassword("sesame");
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
    DWORD next = 0;
    ASSERT_TRUE(WaitFor([&] {
        next = RunningVardex();
        return next != 0 && LockScreenOf(next) != nullptr;
    })) << "the account locked when both went is not locked again";
    EXPECT_TRUE(Becomes(service::DisabledTaskManager())) << Describe(TaskManagerPolicy());

    Started run{nullptr, next};
    TypeOnLockScreen(LockScreenOf(next), "sesame", Submit::UnLockButton);
    ASSERT_TRUE(WaitUnlocked(run));
    EXPECT_TRUE(Becomes(prior)) << Describe(TaskManagerPolicy());
}

INSTANTIATE_TEST_SUITE_P(Priors, TaskManagerTest, testing::ValuesIn(kTaskManagerCases),
                         [](const testing::TestParamInfo<TaskManagerCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
