// How a running lock ends, tried against the real program from another process (the test):
// quit and close requests to each of its windows and its thread, the session asked about and
// the shutdown cancelled, "Show" and "About" requests, commands and shortcut keys posted to the
// hidden configuration window, the key chords that switch away, the lock's mutex or the
// program's mutex held by someone else, and "Shut Down" accepted or refused by Windows. After
// each attack the lock is the same window, in front, covering the screen, the taskbar hidden,
// "Vdxmu02" held, its upkeep still running, and the right password unlocks. Every run is the
// vardex_e2e build, whose ExitWindowsEx is only recorded (and fails while
// "shutdown-refused.txt" lies beside it).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/vardex_driver.h"
#include "tests/support/hot_keys.h"

namespace {

using namespace e2e;

const char kApplicationClass[] = "VardexApplication";
const char kShutdownFailed[] = "Shut Down failed: Windows did not shut down.";
// The longest the lock may look lost before its upkeep has put it right.
constexpr DWORD kMomentMs = 1000;

void PostAndSend(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    PostMessageA(w, message, wParam, lParam);
    SendWithTimeout(w, message, wParam, lParam);
}

// The windows and the thread another program can reach.
struct Target {
    HWND screen;
    HWND main;         // the hidden configuration window "Vardex"
    HWND application;  // the application's hidden window, owner of both
    DWORD thread;
};

class LockEndsTest : public LockedVardexTest {
protected:
    // Its upkeep hides the taskbar again at once, without waiting for a tick.
    LockEndsTest() { longestLossMs_ = kMomentMs; }

    Target Targets() const
    {
        Target t{screen_, main_, nullptr, GetWindowThreadProcessId(main_, nullptr)};
        for (HWND w : TopWindowsOf(run_.id))
            if (IsClass(w, kApplicationClass))
                t.application = w;
        return t;
    }

    // Nothing of the program opened meanwhile: no box, no menu, no password prompt.
    void ExpectNothingOpened() const
    {
        EXPECT_EQ(ShownWindow(run_.id, kBoxClass), nullptr) << "a box opened";
        EXPECT_EQ(ShownWindow(run_.id, kMenuClass), nullptr) << "a menu opened";
        EXPECT_EQ(PasswordPrompt(run_, main_), nullptr) << "a password prompt opened";
        EXPECT_FALSE(IsWindowVisible(main_)) << "the configuration window showed";
    }

    // The lock still looks after itself: hidden from outside, it comes back.
    void ExpectUpkeepRuns()
    {
        ShowWindow(screen_, SW_HIDE);
        ExpectLockHolds();
    }
};

// ---- Messages from another program

struct Attack {
    const char* name;
    std::function<void(const Target&)> act;
};

void PrintTo(const Attack& a, std::ostream* os) { *os << a.name; }

class LockEndsAttackTest : public LockEndsTest, public testing::WithParamInterface<Attack> {};

TEST_P(LockEndsAttackTest, LeavesTheLockRunningAndLookingAfterItself)
{
    StartLocked();
    ASSERT_FALSE(HasFatalFailure());
    const Target target = Targets();
    ASSERT_NE(target.application, nullptr);

    GetParam().act(target);

    ExpectLockHolds();
    ExpectNothingOpened();
    EXPECT_TRUE(IsWindow(target.main)) << "the configuration window is gone";
    EXPECT_TRUE(IsWindow(target.application)) << "the application's window is gone";
    ExpectUpkeepRuns();
    ExpectNothingOpened();
    ExpectRightPasswordUnlocks();
}

void BroadcastRequest(WPARAM code)
{
    const UINT message = RegisterWindowMessageA("Vdxms01");
    SendNotifyMessageA(HWND_BROADCAST, message, code, 0);
    DWORD_PTR result = 0;
    SendMessageTimeoutA(HWND_BROADCAST, message, code, 0, SMTO_ABORTIFHUNG, 5000, &result);
}

// Every command id a menu, a toolbar, an accelerator or the dialog manager could send, with no
// control behind it: the dialog manager's own, the controls' and the actions' (from 1000).
void PostEveryCommand(HWND w)
{
    for (WPARAM id = 1; id < 1100; ++id)
        PostMessageA(w, WM_COMMAND, id, 0);
}

void ClickEveryButton(HWND w)
{
    EnumChildWindows(
        w,
        [](HWND child, LPARAM) -> BOOL {
            if (IsClass(child, "Button"))
                PostMessageA(child, BM_CLICK, 0, 0);
            return TRUE;
        },
        0);
}

// The shortcut keys of the configuration window's actions: Help, Save, Cancel, Contents.
void PostShortcutKeys(HWND w)
{
    for (WPARAM key : {VK_F1, VK_F2, VK_F3})
        PostMessageA(w, WM_KEYDOWN, key, 1);
}

// clang-format off
const Attack kAttacks[] = {
    {"QuitToTheLockScreen", [](const Target& t) { PostMessageA(t.screen, WM_QUIT, 0, 0); }},
    {"QuitToTheConfigurationWindow", [](const Target& t) { PostMessageA(t.main, WM_QUIT, 0, 0); }},
    {"QuitToTheApplicationsWindow", [](const Target& t) { PostMessageA(t.application, WM_QUIT, 0, 0); }},
    {"QuitToTheThread", [](const Target& t) { PostThreadMessageA(t.thread, WM_QUIT, 0, 0); }},
    {"CloseTheConfigurationWindow", [](const Target& t) { PostAndSend(t.main, WM_CLOSE, 0, 0); }},
    {"CloseBoxOfTheConfigurationWindow",
     [](const Target& t) { PostAndSend(t.main, WM_SYSCOMMAND, SC_CLOSE, 0); }},
    {"MinimizeTheConfigurationWindow",
     [](const Target& t) { PostAndSend(t.main, WM_SYSCOMMAND, SC_MINIMIZE, 0); }},
    // The owner of the lock screen and the configuration window: closed, it would take both.
    {"CloseTheApplicationsWindow", [](const Target& t) { PostAndSend(t.application, WM_CLOSE, 0, 0); }},
    {"CloseBoxOfTheApplicationsWindow",
     [](const Target& t) { PostAndSend(t.application, WM_SYSCOMMAND, SC_CLOSE, 0); }},
    {"MenuOfTheApplicationsWindow",
     [](const Target& t) { PostAndSend(t.application, WM_SYSCOMMAND, SC_KEYMENU, ' '); }},
    {"SessionAskedAbout",
     [](const Target& t) {
         for (HWND w : {t.main, t.application, t.screen})
             EXPECT_NE(SendWithTimeout(w, WM_QUERYENDSESSION, 0, 0), 0) << ClassOf(w) << " said no";
     }},
    // Asked about, then cancelled, as when another program refuses to close.
    {"SessionEndCancelled",
     [](const Target& t) {
         for (HWND w : {t.main, t.application, t.screen}) {
             SendWithTimeout(w, WM_QUERYENDSESSION, 0, 0);
             SendWithTimeout(w, WM_ENDSESSION, FALSE, 0);
         }
     }},
    // What the system sends a window it destroys, sent by another program: the windows must
    // stay ours, or a hide from outside would stick and the password would reach nobody.
    {"DestroyMessagesToTheLockScreen",
     [](const Target& t) {
         SendWithTimeout(t.screen, WM_DESTROY, 0, 0);
         SendWithTimeout(t.screen, WM_NCDESTROY, 0, 0);
     }},
    {"DestroyMessagesToTheConfigurationWindow",
     [](const Target& t) {
         SendWithTimeout(t.main, WM_DESTROY, 0, 0);
         SendWithTimeout(t.main, WM_NCDESTROY, 0, 0);
     }},
    {"ShowRequestBroadcast", [](const Target&) { BroadcastRequest(0); }},
    {"AboutRequestBroadcast", [](const Target&) { BroadcastRequest(2); }},
    {"TrayIconRightClick",
     [](const Target& t) { PostMessageA(t.main, RegisterWindowMessageA("VardexTrayIconMessage"), 1, WM_RBUTTONUP); }},
    {"EveryCommandToTheConfigurationWindow", [](const Target& t) { PostEveryCommand(t.main); }},
    {"EveryButtonOfTheConfigurationWindowClicked", [](const Target& t) { ClickEveryButton(t.main); }},
    {"ShortcutKeysToTheConfigurationWindow", [](const Target& t) { PostShortcutKeys(t.main); }},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(FromAnotherProgram, LockEndsAttackTest, testing::ValuesIn(kAttacks),
                         [](const testing::TestParamInfo<Attack>& info) { return std::string(info.param.name); });

// Ignored while locked, "Show" works again once the lock is over: the second copy's request
// brings up the password prompt and then the window.
TEST_F(LockEndsTest, ShowIsIgnoredWhileLockedAndWorksAfterTheUnlock)
{
    StartLocked();
    ASSERT_FALSE(HasFatalFailure());
    const Started whileLocked = SendShow();
    EXPECT_EQ(ExitCodeOf(whileLocked), 0u);
    ExpectLockHolds();
    ExpectNothingOpened();
    ExpectRightPasswordUnlocks();

    const Started afterwards = SendShow();
    AnswerPrompt(run_, main_, kRightPassword);
    EXPECT_EQ(ExitCodeOf(afterwards), 0u);
    EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(main_) != FALSE; }));
}

// The session really ends: the lock ends with it, and the run, without a shutdown of ours.
TEST_F(LockEndsTest, TheSessionEndingEndsTheLockAndTheRun)
{
    StartLocked();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_NE(SendWithTimeout(main_, WM_QUERYENDSESSION, 0, 0), 0);
    ExpectLockHolds();
    SendWithTimeout(main_, WM_ENDSESSION, TRUE, 0);
    EXPECT_EQ(ExitCodeOf(run_), 0u);
    EXPECT_FALSE(MutexExists("Vdxmu02"));
    EXPECT_FALSE(FileExists(RecordFile())) << ReadFileBytes(RecordFile());
}

// ---- The shutdown

struct ShutdownCase {
    const char* name;
    bool refused;
};

void PrintTo(const ShutdownCase& c, std::ostream* os) { *os << c.name; }

class ShutDownButtonTest : public LockEndsTest, public testing::WithParamInterface<ShutdownCase> {};

// Windows is asked while the lock holds. Accepted, the lock and the run end with the desktop
// left hidden; refused, the lock stays, says so, and the password still unlocks.
TEST_P(ShutDownButtonTest, ShutsDownWhileLockedAndEndsTheLockOnlyWhenWindowsAccepted)
{
    const bool refused = GetParam().refused;
    if (refused)
        WriteFileBytes(dir_.File("shutdown-refused.txt"), "");
    SetOption("ShutDown", "1");
    StartLocked();
    ASSERT_FALSE(HasFatalFailure());
    HWND shutDown = ChildWithText(screen_, "Button", "Shut Down");
    ASSERT_NE(shutDown, nullptr);
    EXPECT_EQ(ChildWithText(screen_, "Static", kShutdownFailed), nullptr);

    Click(shutDown);
    // Armed, red for a few seconds: the second press must come meanwhile.
    ASSERT_TRUE(WaitFor([&] { return LockedNow(); }, kRecoverMs)) << Describe();
    EXPECT_FALSE(FileExists(RecordFile())) << "one press shut down";
    Click(shutDown);
    ASSERT_TRUE(WaitFor([&] { return FileExists(RecordFile()); }));
    if (!refused) {
        EXPECT_EQ(ExitCodeOf(run_), 0u);
        EXPECT_EQ(ReadFileBytes(RecordFile()), "ExitWindowsEx 5\n");
        EXPECT_FALSE(MutexExists("Vdxmu02"));
        EXPECT_FALSE(taskbar_ && IsWindowVisible(taskbar_)) << "the desktop came back before the shutdown";
        return;
    }
    HWND line = nullptr;
    EXPECT_TRUE(WaitFor([&] { return (line = ChildWithText(screen_, "Static", kShutdownFailed)) != nullptr; }));
    EXPECT_TRUE(line && IsWindowVisible(line));
    ExpectLockHolds();
    EXPECT_EQ(ReadFileBytes(RecordFile()), "ExitWindowsEx 5\n");
    ExpectRightPasswordUnlocks();
}

INSTANTIATE_TEST_SUITE_P(Windows, ShutDownButtonTest,
                         testing::Values(ShutdownCase{"Accepts", false}, ShutdownCase{"Refuses", true}),
                         [](const testing::TestParamInfo<ShutdownCase>& info) { return std::string(info.param.name); });

// The working hours over at the start: the first tick asks for the shutdown; refused, the lock
// stays with the line, and the right password still unlocks.
TEST_F(LockEndsTest, ARefusedWorkingHoursShutdownKeepsTheLock)
{
    WriteFileBytes(dir_.File("shutdown-refused.txt"), "");
    const double now = LocalNow();
    SetWorkingHours(now - 3 * kHour, now - kHour);
    SetOption("StartUp", "1");
    run_ = Start();
    main_ = WaitMainWindow(run_);
    ASSERT_NE(main_, nullptr);
    ASSERT_TRUE(WaitLocked(run_, &screen_));
    edit_ = ChildOfClass(screen_, "Edit");
    ASSERT_NE(edit_, nullptr);
    EXPECT_TRUE(WaitFor([&] { return ChildWithText(screen_, "Static", kShutdownFailed) != nullptr; }));
    EXPECT_EQ(ReadFileBytes(RecordFile()).rfind("ExitWindowsEx 5\n", 0), 0u) << ReadFileBytes(RecordFile());
    ExpectLockHolds();
    ExpectRightPasswordUnlocks();
}

// ---- The mutexes held by another program

class ForeignMutex {
public:
    explicit ForeignMutex(const char* name) : handle_(CreateMutexA(nullptr, FALSE, name)) {}
    ~ForeignMutex() { CloseHandle(handle_); }
    ForeignMutex(const ForeignMutex&) = delete;
    ForeignMutex& operator=(const ForeignMutex&) = delete;

private:
    HANDLE handle_;
};

TEST_F(LockEndsTest, AnotherHolderOfTheLockMutexDoesNotStopALock)
{
    const ForeignMutex held("Vdxmu02");
    StartAndWaitForHotKey();
    ASSERT_FALSE(HasFatalFailure());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        PressHotKey();
        ASSERT_TRUE(WaitLocked(run_, &screen_));
        edit_ = ChildOfClass(screen_, "Edit");
        ASSERT_NE(edit_, nullptr);
        ExpectLockHolds();
        ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == screen_; }));
        TypeOnLockScreen(screen_, kRightPassword, Submit::UnLockButton);
        EXPECT_TRUE(WaitFor(
            [&] { return !ShownWindow(run_.id, kLockScreenClass) && (!taskbarShown_ || IsWindowVisible(taskbar_)); }));
    }
}

TEST_F(LockEndsTest, AnotherHolderOfTheProgramsMutexWithoutAVardexWindowDoesNotStopTheStart)
{
    const ForeignMutex held("Vdxmu01");
    StartLocked();
    ASSERT_FALSE(HasFatalFailure());
    ExpectRightPasswordUnlocks();
    // The copy that runs now is the one a second start finds.
    const Started second = Start();
    EXPECT_EQ(ExitCodeOf(second), 0u);
    EXPECT_TRUE(Running(run_));
}

// ---- Key chords

// The chords, registered by the test as hot keys of its own (tests/support/hot_keys.h).

TEST_F(LockEndsTest, TheSwitchingChordsDoNotReachAnotherProgramWhileLockedAndDoAfterTheUnlock)
{
    HotKeyWindow hotKeys;
    const std::vector<int> ids = hotKeys.RegisterChords();
    ASSERT_FALSE(ids.empty()) << "no chord could be registered";
    // Each chord reaches the test before the lock: the check below can see one.
    for (int id : ids) {
        SendChord(kChords[id - 1]);
        EXPECT_TRUE(WaitFor([&] { return !hotKeys.fired.empty() && hotKeys.fired.back() == id; }, kRecoverMs))
            << kChords[id - 1].name << " does not arrive as a hot key at all";
    }
    hotKeys.fired.clear();

    StartLocked();
    ASSERT_FALSE(HasFatalFailure());
    for (int id : ids)
        SendChord(kChords[id - 1]);
    // Typed after the chords, this arrives after them: by then any of them would have too.
    ExpectKeysReachTheField();
    PumpMessages();
    for (int id : hotKeys.fired)
        ADD_FAILURE() << kChords[id - 1].name << " got past the lock";
    ExpectLockHolds();
    ExpectRightPasswordUnlocks();

    hotKeys.fired.clear();
    for (int id : ids) {
        SendChord(kChords[id - 1]);
        EXPECT_TRUE(WaitFor([&] { return !hotKeys.fired.empty() && hotKeys.fired.back() == id; }, kRecoverMs))
            << kChords[id - 1].name << " is still held after the unlock";
    }
}

}  // namespace
