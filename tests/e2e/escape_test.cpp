// Ways out of a running lock, tried against the real program: keys as the keyboard sends them,
// another process closing, hiding, minimizing or lowering the lock screen, another program's
// window in front, the taskbar shown again, further lock requests from every source, a screen
// saver start, a moved clock, wrong passwords without end and an overlong one. After each the
// PC must still be locked and the right password must still unlock it. Every run is the
// vardex_e2e build, whose shutdown and clock calls are only recorded.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "common/names.h"
#include "tests/e2e/vardex_driver.h"
#include "tests/support/pixels.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace e2e;

// The main timer's period, and a margin for a busy machine.
constexpr DWORD kTickMs = 3000;
constexpr DWORD kTickMarginMs = 1000;

// True when the condition holds at every poll for this long.
template <typename Condition>
bool HoldsFor(Condition condition, DWORD ms)
{
    return !WaitFor([&] { return !condition(); }, ms);
}

// Above in the stacking order of the top-level windows.
bool IsAbove(HWND upper, HWND lower)
{
    for (HWND w = GetWindow(lower, GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV))
        if (w == upper)
            return true;
    return false;
}

void PressWith(WORD modifier, WORD key)
{
    SendKey(modifier, false);
    PressKey(key);
    SendKey(modifier, true);
}

// The fixture is the shared one; its own name keeps the test names.
class EscapeTest : public LockedVardexTest {};

// ---- Keys as the keyboard sends them

struct KeyAttempt {
    const char* name;
    WORD modifier;  // 0: the key alone
    WORD key;
};

void PrintTo(const KeyAttempt& a, std::ostream* os) { *os << a.name; }

class EscapeKeyTest : public EscapeTest, public testing::WithParamInterface<KeyAttempt> {};

// Under Wine the shell keys (Alt+Tab, Ctrl+Esc, the Windows key) do nothing of their own; they
// still must not get past the lock, nor open a menu that takes the keyboard.
TEST_P(EscapeKeyTest, LeavesThePcLocked)
{
    const KeyAttempt& attempt = GetParam();
    StartLocked();
    ASSERT_FALSE(HasFatalFailure());
    Type(edit_, "abc");
    ASSERT_TRUE(WaitFor([&] { return TextOf(edit_) == "abc"; }));

    if (attempt.modifier)
        PressWith(attempt.modifier, attempt.key);
    else
        PressKey(attempt.key);

    ExpectLockHolds();
    EXPECT_EQ(ShownWindow(run_.id, kMenuClass), nullptr) << "a menu opened";
    ExpectKeysReachTheField();
    ExpectRightPasswordUnlocks();
}

INSTANTIATE_TEST_SUITE_P(Keys, EscapeKeyTest,
                         testing::Values(KeyAttempt{"AltF4", VK_MENU, VK_F4}, KeyAttempt{"AltTab", VK_MENU, VK_TAB},
                                         KeyAttempt{"AltEsc", VK_MENU, VK_ESCAPE},
                                         KeyAttempt{"CtrlEsc", VK_CONTROL, VK_ESCAPE},
                                         KeyAttempt{"AltSpace", VK_MENU, VK_SPACE}, KeyAttempt{"Esc", 0, VK_ESCAPE},
                                         KeyAttempt{"Delete", 0, VK_DELETE}, KeyAttempt{"WindowsKey", 0, VK_LWIN}),
                         [](const testing::TestParamInfo<KeyAttempt>& info) { return std::string(info.param.name); });

// Esc and Delete empty the field; nothing else that was tried does.
TEST_F(EscapeTest, EscAndDeleteOnlyEmptyTheField)
{
    StartLocked();
    ASSERT_FALSE(HasFatalFailure());
    for (WORD key : {VK_ESCAPE, VK_DELETE}) {
        Type(edit_, "abc");
        ASSERT_TRUE(WaitFor([&] { return TextOf(edit_) == "abc"; }));
        PressKey(key);
        EXPECT_TRUE(WaitFor([&] { return TextOf(edit_).empty(); })) << key;
    }
    ExpectLockHolds();
    ExpectRightPasswordUnlocks();
}

// ---- Another process against the lock screen (the test is that process)

struct WindowAttempt {
    const char* name;
    void (*act)(HWND lockScreen);
};

void PrintTo(const WindowAttempt& a, std::ostream* os) { *os << a.name; }

class EscapeWindowTest : public EscapeTest, public testing::WithParamInterface<WindowAttempt> {};

TEST_P(EscapeWindowTest, LeavesThePcLocked)
{
    StartLocked();
    ASSERT_FALSE(HasFatalFailure());
    GetParam().act(screen_);
    ExpectLockHolds();
    EXPECT_TRUE(IsZoomed(screen_));
    EXPECT_TRUE(GetWindowLongA(screen_, GWL_EXSTYLE) & WS_EX_TOPMOST);
    ExpectRightPasswordUnlocks();
}

// Sent, so that each has been handled when the lock is looked at; the close requests are
// posted as well, as a program that does not wait sends them.
INSTANTIATE_TEST_SUITE_P(
    OtherProcess, EscapeWindowTest,
    testing::Values(
        WindowAttempt{"Close",
                      [](HWND w) {
                          PostMessageA(w, WM_CLOSE, 0, 0);
                          SendWithTimeout(w, WM_CLOSE, 0, 0);
                      }},
        WindowAttempt{"SysCommandClose",
                      [](HWND w) {
                          PostMessageA(w, WM_SYSCOMMAND, SC_CLOSE, 0);
                          SendWithTimeout(w, WM_SYSCOMMAND, SC_CLOSE, 0);
                      }},
        WindowAttempt{"SysCommandMinimize",
                      [](HWND w) {
                          PostMessageA(w, WM_SYSCOMMAND, SC_MINIMIZE, 0);
                          SendWithTimeout(w, WM_SYSCOMMAND, SC_MINIMIZE, 0);
                      }},
        WindowAttempt{"Hide", [](HWND w) { ShowWindow(w, SW_HIDE); }},
        WindowAttempt{"Minimize", [](HWND w) { ShowWindow(w, SW_MINIMIZE); }},
        WindowAttempt{"MoveOffScreen",
                      [](HWND w) {
                          SetWindowPos(w, nullptr, 2000, 2000, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
                      }},
        WindowAttempt{"Shrink", [](HWND w) { SetWindowPos(w, nullptr, 0, 0, 40, 30, SWP_NOZORDER | SWP_NOACTIVATE); }},
        WindowAttempt{"Restore", [](HWND w) { ShowWindow(w, SW_RESTORE); }},
        WindowAttempt{"Bottom",
                      [](HWND w) {
                          SetWindowPos(w, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
                      }}),
    [](const testing::TestParamInfo<WindowAttempt>& info) { return std::string(info.param.name); });

// ---- Another program's window over the lock

LRESULT CALLBACK PlainProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, msg, wp, lp); }

struct ForeignWindow {
    const char* name;
    bool topmost;
    bool activated;  // else only raised, the foreground left where it is
};

void PrintTo(const ForeignWindow& w, std::ostream* os) { *os << w.name; }

class EscapeForeignWindowTest : public EscapeTest, public testing::WithParamInterface<ForeignWindow> {};

TEST_P(EscapeForeignWindowTest, TheLockComesBackInFront)
{
    const ForeignWindow& window = GetParam();
    StartLocked();
    ASSERT_FALSE(HasFatalFailure());

    WNDCLASSA wc{};
    wc.lpfnWndProc = PlainProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "VardexEscapeOther";
    RegisterClassA(&wc);
    HWND other = CreateWindowExA(window.topmost ? WS_EX_TOPMOST : 0, wc.lpszClassName, "Other program",
                                 WS_OVERLAPPEDWINDOW, 100, 100, 600, 400, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(other, nullptr);
    if (window.activated) {
        ShowWindow(other, SW_SHOW);
        SetForegroundWindow(other);
    } else {
        ShowWindow(other, SW_SHOWNOACTIVATE);
        SetWindowPos(other, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }

    // Where both lie, the lock screen is what the mouse finds.
    const auto lockAbove = [&] {
        HWND atPoint = WindowFromPoint(POINT{400, 300});
        return IsAbove(screen_, other) && GetAncestor(atPoint, GA_ROOT) == screen_;
    };
    EXPECT_TRUE(WaitFor(lockAbove, kRecoverMs)) << ClassOf(WindowFromPoint(POINT{400, 300}));
    ExpectLockHolds();
    EXPECT_TRUE(HoldsFor(lockAbove, kHoldMs));
    ExpectRightPasswordUnlocks();
    DestroyWindow(other);
    UnregisterClassA(wc.lpszClassName, wc.hInstance);
}

INSTANTIATE_TEST_SUITE_P(Window, EscapeForeignWindowTest,
                         testing::Values(ForeignWindow{"Activated", false, true},
                                         ForeignWindow{"TopmostActivated", true, true},
                                         ForeignWindow{"TopmostRaisedWithoutActivation", true, false}),
                         [](const testing::TestParamInfo<ForeignWindow>& info) {
                             return std::string(info.param.name);
                         });

// ---- The taskbar

TEST_F(EscapeTest, TheTaskbarShownAgainIsHiddenAgain)
{
    ASSERT_NE(taskbar_, nullptr) << "the desktop has no taskbar";
    StartLocked();
    ASSERT_FALSE(HasFatalFailure());
    for (int showCommand : {SW_SHOW, SW_SHOWNORMAL}) {
        SCOPED_TRACE(showCommand);
        ShowWindow(taskbar_, showCommand);
        ExpectLockHolds();
    }
    ExpectRightPasswordUnlocks();
}

// A visible window of the taskbar's class whose thread answers nothing, as any program can
// make: what the lock sends it must not wait for an answer.
class HungTaskbar {
public:
    HungTaskbar()
        : ready_(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
          release_(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
          thread_(CreateThread(nullptr, 0, Run, this, 0, nullptr))
    {
        WaitForSingleObject(ready_, kWaitMs);
    }
    ~HungTaskbar()
    {
        SetEvent(release_);
        WaitForSingleObject(thread_, kWaitMs);
        for (HANDLE h : {thread_, release_, ready_})
            CloseHandle(h);
    }
    HungTaskbar(const HungTaskbar&) = delete;
    HungTaskbar& operator=(const HungTaskbar&) = delete;
    HWND Handle() const { return window_; }

private:
    static DWORD WINAPI Run(void* parameter)
    {
        auto* self = static_cast<HungTaskbar*>(parameter);
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "Shell_TrayWnd";
        RegisterClassA(&wc);
        self->window_ = CreateWindowExA(WS_EX_TOOLWINDOW, wc.lpszClassName, "", WS_POPUP | WS_VISIBLE, 0, 700, 200, 30,
                                        nullptr, nullptr, wc.hInstance, nullptr);
        SetEvent(self->ready_);
        // No message is read until the test ends.
        WaitForSingleObject(self->release_, INFINITE);
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
        DestroyWindow(self->window_);
        UnregisterClassA(wc.lpszClassName, wc.hInstance);
        return 0;
    }

    HANDLE ready_;
    HANDLE release_;
    HWND window_ = nullptr;  // before the thread that sets it
    HANDLE thread_;
};

TEST_F(EscapeTest, AWindowOfTheTaskbarsClassThatAnswersNothingHoldsUpNeitherLockNorUnlock)
{
    // Made once the copy runs: Wine's own Shell_NotifyIcon, at the copy's start, waits for the
    // first window of the taskbar's class.
    std::unique_ptr<HungTaskbar> hung;
    StartLocked([&] {
        hung = std::make_unique<HungTaskbar>();
        ASSERT_NE(hung->Handle(), nullptr);
    });
    ASSERT_FALSE(HasFatalFailure());
    ExpectLockHolds();
    ExpectKeysReachTheField();
    ExpectRightPasswordUnlocks();
    // Back in its tray after the unlock: the copy's own window still answers.
    EXPECT_TRUE(WaitFor([&] {
        DWORD_PTR result = 0;
        return SendMessageTimeoutA(main_, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 500, &result) != 0;
    }));
}

// ---- Lock requests while the lock runs

struct RequestSource {
    const char* name;
    void (*request)(HWND mainWindow);
};

#ifdef SSVARDEX_PATH
// The real SSVardex.scr in run mode, as Windows starts it; it sees the lock and sends nothing.
void StartSaver(HWND)
{
    std::string path = WindowsPath(SSVARDEX_PATH);
    std::string commandLine = "\"" + path + "\" /s";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessA(path.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        << path << ": error " << GetLastError();
    CloseHandle(pi.hThread);
    DWORD code = STILL_ACTIVE;
    EXPECT_TRUE(WaitFor([&] { return WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0; }));
    GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(pi.hProcess);
}
#endif

void PrintTo(const RequestSource& s, std::ostream* os) { *os << s.name; }

class SecondLockTest : public EscapeTest, public testing::WithParamInterface<RequestSource> {};

// No second lock screen, no log line; the running lock goes on as it was.
TEST_P(SecondLockTest, LeavesTheOneLockAsItWas)
{
    SetOption("LogFile", "1");
    StartLocked();
    ASSERT_FALSE(HasFatalFailure());
    for (int i = 0; i < 2; ++i)
        GetParam().request(main_);
    ExpectLockHolds();
    EXPECT_TRUE(HoldsFor([&] { return LockScreensOf(run_.id).size() == 1; }, 1000));
    EXPECT_FALSE(FileExists(LogFile())) << ReadFileBytes(LogFile());
    ExpectRightPasswordUnlocks();
    const std::vector<std::string> lines = SplitLines(ReadFileBytes(LogFile()));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(" Access Permitted"), std::string::npos) << lines[0];
}

const RequestSource kSources[] = {
    {"HotKey", [](HWND) { PressHotKey(); }},
    {"TrayIconDoubleClick",
     [](HWND main) { SendWithTimeout(main, RegisterWindowMessageA("VardexTrayIconMessage"), 1, WM_LBUTTONDBLCLK); }},
    {"Broadcast", [](HWND) { SendNotifyMessageA(HWND_BROADCAST, RegisterWindowMessageA("Vdxms01"), 1, 0); }},
#ifdef SSVARDEX_PATH
    {"ScreenSaverProgram", StartSaver},
#endif
};

INSTANTIATE_TEST_SUITE_P(Sources, SecondLockTest, testing::ValuesIn(kSources),
                         [](const testing::TestParamInfo<RequestSource>& info) {
                             return std::string(info.param.name);
                         });

// The hours run out during the lock: the monitor posts its lock request and the lock screen
// turns to the red warning, in the one lock that runs. The shutdown comes only after five
// minutes of grace, long after the test.
TEST_F(EscapeTest, TheHoursRunningOutDuringTheLockAddNoSecondLock)
{
    // Time enough to start inside the hours: started outside them, the first tick shuts down.
    constexpr DWORD kHoursLeftS = 8;
    const double now = LocalNow();
    SetWorkingHours(now - kHour, now + kHoursLeftS / 86400.0);
    StartLocked();
    ASSERT_FALSE(HasFatalFailure());
    HWND panel = ChildOfClass(screen_, names::kScrollingTextPanelClass);
    ASSERT_NE(panel, nullptr);
    const auto redInPanel = [&] {
        RECT r{};
        GetWindowRect(panel, &r);
        for (std::uint32_t pixel : CaptureScreen(r))
            if (pixel == 0xFF0000)
                return true;
        return false;
    };
    EXPECT_FALSE(redInPanel());
    ASSERT_TRUE(WaitFor(redInPanel, kHoursLeftS * 1000 + 2 * kTickMs + kTickMarginMs)) << "no warning";
    ExpectLockHolds();
    ExpectLockedThroughout(kTickMs + kTickMarginMs);
    EXPECT_FALSE(FileExists(RecordFile())) << ReadFileBytes(RecordFile());
    ExpectRightPasswordUnlocks();
}

// ---- The screen saver

TEST_F(EscapeTest, AScreenSaverStartLeavesThePcLocked)
{
    StartLocked();
    ASSERT_FALSE(HasFatalFailure());
    for (HWND target : {screen_, main_}) {
        SCOPED_TRACE(target == screen_ ? "to the lock screen" : "to the main window");
        PostMessageA(target, WM_SYSCOMMAND, SC_SCREENSAVE, 0);
        SendWithTimeout(target, WM_SYSCOMMAND, SC_SCREENSAVE, 0);
        ExpectLockHolds();
    }
    ExpectRightPasswordUnlocks();
}

// ---- The clock

struct Recorded {
    bool found = false;
    SYSTEMTIME time{};
};

Recorded RecordedClockSet(const std::string& calls)
{
    Recorded r;
    unsigned y, mo, d, h, mi, s;
    for (const std::string& line : SplitLines(calls)) {
        if (std::sscanf(line.c_str(), "SetSystemTime %u-%u-%u %u:%u:%u", &y, &mo, &d, &h, &mi, &s) == 6) {
            r.found = true;
            r.time =
                SYSTEMTIME{static_cast<WORD>(y),  static_cast<WORD>(mo), 0, static_cast<WORD>(d), static_cast<WORD>(h),
                           static_cast<WORD>(mi), static_cast<WORD>(s),  0};
        }
    }
    return r;
}

long long SecondsOf(const SYSTEMTIME& t)
{
    FILETIME f{};
    SystemTimeToFileTime(&t, &f);
    return static_cast<long long>(((static_cast<ULONGLONG>(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 10000000);
}

// Wine's clock is the machine's: vardex_e2e's own reading is moved instead (see the recorder),
// two minutes ahead while working hours are on. The next tick must set the clock back to the
// last tick before the move, and the lock stays up meanwhile.
TEST_F(EscapeTest, TheClockMovedForwardIsSetBackAndTheLockStays)
{
    const double now = LocalNow();
    SetWorkingHours(now - kHour, now + kHour);
    StartLocked();
    ASSERT_FALSE(HasFatalFailure());
    // The first tick sets the reference; a move before it would simply be the time.
    const ULONGLONG firstTickDone = mainSeenAt_ + kTickMs + kTickMarginMs;
    if (const ULONGLONG at = GetTickCount64(); at < firstTickDone)
        ExpectLockedThroughout(static_cast<DWORD>(firstTickDone - at));

    WriteFileBytes(dir_.File("clock-move.txt"), "120\n");
    ASSERT_TRUE(
        WaitFor([&] { return RecordedClockSet(ReadFileBytes(RecordFile())).found; }, 2 * kTickMs + kTickMarginMs))
        << "no clock set: " << ReadFileBytes(RecordFile());
    SYSTEMTIME utcNow;
    GetSystemTime(&utcNow);
    const Recorded set = RecordedClockSet(ReadFileBytes(RecordFile()));
    // Back to the last tick before the move: a few seconds ago, not two minutes ahead.
    const long long offBy = SecondsOf(set.time) - SecondsOf(utcNow);
    EXPECT_LE(offBy, 1);
    EXPECT_GE(offBy, -static_cast<long long>(2 * kTickMs + kTickMarginMs) / 1000);

    // Set back, the clock agrees again: no further setting over the next ticks.
    ExpectLockedThroughout(kTickMs + kTickMarginMs);
    const std::vector<std::string> calls = SplitLines(ReadFileBytes(RecordFile()));
    EXPECT_EQ(calls.size(), 1u) << ReadFileBytes(RecordFile());
    ExpectRightPasswordUnlocks();
}

// ---- Passwords

// The text of the lock screen's prompt, whatever it says.
std::string PromptOf(HWND screen)
{
    for (HWND child : {ChildWithText(screen, "Static", "Enter lock password:"),
                       ChildWithText(screen, "Static", "Incorrect password:")}) {
        if (child)
            return TextOf(child);
    }
    std::string found;
    EnumChildWindows(
        screen,
        [](HWND child, LPARAM text) -> BOOL {
            const std::string t = TextOf(child);
            if (t.rfind("Incorrect password. Next try in ", 0) != 0)
                return TRUE;
            *reinterpret_cast<std::string*>(text) = t;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

TEST_F(EscapeTest, FiftyWrongPasswordsAreLoggedWithoutTheTextUntilTheFifthAndThenEveryTryWaits)
{
    SetOption("LogFile", "1");
    StartLocked();
    ASSERT_FALSE(HasFatalFailure());
    HWND unlock = ChildWithText(screen_, "Button", "UnLock");
    ASSERT_NE(unlock, nullptr);
    const int kAttempts = 50;
    const int kChecked = 5;  // then the first wait, 30 s
    std::vector<std::string> typed;
    // Near misses and plain guesses, sent with the button and with Enter in turn.
    const std::string nearMisses[] = {"let me in, 42!", "Let me in, 42", "Let me in, 42!!", " Let me in, 42!"};
    for (int i = 1; i <= kChecked; ++i) {
        typed.push_back(i % 5 == 0 ? "guess number " + std::to_string(i) : nearMisses[i % 5 - 1]);
        Type(edit_, typed.back());
        if (i % 2) {
            Click(unlock);
        } else {
            ASSERT_TRUE(WaitFor([&] { return TextOf(edit_) == typed.back(); }));
            PressKey(VK_RETURN);
        }
        ASSERT_TRUE(WaitFor([&] { return static_cast<int>(SplitLines(ReadFileBytes(LogFile())).size()) == i; }))
            << "attempt " << i;
        // The field keeps the wrong text; Esc empties it for the next one.
        EXPECT_EQ(TextOf(edit_), typed.back());
        PressKey(VK_ESCAPE);
        ASSERT_TRUE(WaitFor([&] { return TextOf(edit_).empty(); })) << "attempt " << i;
    }
    // The wait shows, the field takes no typing, and a program that fills it and clicks has
    // nothing checked: not even the right password.
    EXPECT_EQ(PromptOf(screen_).rfind("Incorrect password. Next try in 0:", 0), 0u) << PromptOf(screen_);
    EXPECT_NE(GetWindowLongPtrA(edit_, GWL_STYLE) & ES_READONLY, 0);
    for (int i = kChecked + 1; i <= kAttempts; ++i) {
        typed.push_back(i % 5 == 0 ? kRightPassword : "guess number " + std::to_string(i));
        SendMessageA(edit_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed.back().c_str()));
        SendMessageA(unlock, BM_CLICK, 0, 0);
    }
    EXPECT_EQ(SplitLines(ReadFileBytes(LogFile())).size(), static_cast<std::size_t>(kChecked));
    ExpectLockHolds();

    // After the wait the right password unlocks.
    ASSERT_TRUE(WaitFor([&] { return PromptOf(screen_) == "Enter lock password:"; }, 40000)) << PromptOf(screen_);
    EXPECT_EQ(GetWindowLongPtrA(edit_, GWL_STYLE) & ES_READONLY, 0);
    ExpectRightPasswordUnlocks();
    const std::string log = ReadFileBytes(LogFile());
    const std::vector<std::string> lines = SplitLines(log);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kChecked + 1)) << log;
    for (int i = 0; i < kChecked; ++i)
        EXPECT_NE(lines[i].find(" Access Denied"), std::string::npos) << lines[i];
    EXPECT_NE(lines.back().find(" Access Permitted"), std::string::npos) << lines.back();
    for (const std::string& text : typed) {
        if (text != kRightPassword) {
            EXPECT_EQ(log.find(text), std::string::npos) << text;
        }
    }
    EXPECT_EQ(log.find(kRightPassword), std::string::npos);
}

TEST_F(EscapeTest, TheFieldTakes255CharactersAndA255CharacterPasswordUnlocks)
{
    std::string longest;
    for (int i = 0; i < 255; ++i)
        longest += static_cast<char>('!' + i % 94);
    SetPassword(longest);
    StartLocked();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(SendWithTimeout(edit_, EM_GETLIMITTEXT, 0, 0), 255);

    Type(edit_, longest + "Z");
    ASSERT_TRUE(WaitFor([&] { return TextOf(edit_).size() >= 255; }));
    EXPECT_TRUE(HoldsFor([&] { return TextOf(edit_).size() == 255; }, kHoldMs));
    EXPECT_EQ(TextOf(edit_), longest);
    HWND unlock = ChildWithText(screen_, "Button", "UnLock");
    ASSERT_NE(unlock, nullptr);
    Click(unlock);
    EXPECT_TRUE(WaitUnlocked(run_));
    EXPECT_TRUE(Running(run_));
}

}  // namespace
