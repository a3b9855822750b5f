// The real lock under Wine's virtual desktop: its taskbar, a "Progman" window of the test's
// own, keys and clicks posted as a user makes them, and another program that tries to close,
// hide, minimize or lower the lock screen. Sound and shutdown are watched through their seams.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/names.h"
#include "dialogs/product.h"
#include "lock/guess_throttle.h"
#include "lock/key_guard.h"
#include "lock/lock_driver.h"
#include "lock/lock_screen.h"
#include "lock/lock_state.h"
#include "lock/padlock_picture.h"
#include "lock/system_controls.h"
#include "platform/win32/handles.h"
#include "store/password_store.h"
#include "tests/support/hot_keys.h"
#include "tests/support/password_cases.h"
#include "tests/support/pixels.h"
#include "tests/win/user_script.h"

namespace {

using lock::LockScreen;
using Step = UserScript::Step;

// ---- The desktop as a user sees it ------------------------------------------------------

HWND Taskbar() { return FindWindowA("Shell_TrayWnd", nullptr); }

LockScreen* FindLockScreen()
{
    return dynamic_cast<LockScreen*>(ui::Window::FromHandle(FindWindowA(names::kLockScreenClass, nullptr)));
}

BOOL CALLBACK CountLockScreens(HWND window, LPARAM count)
{
    if (ClassOf(window) == names::kLockScreenClass)
        ++*reinterpret_cast<int*>(count);
    return TRUE;
}

int LockScreenCount()
{
    int count = 0;
    EnumThreadWindows(GetCurrentThreadId(), CountLockScreens, reinterpret_cast<LPARAM>(&count));
    return count;
}

bool LockMutexExists()
{
    HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, names::kLockMutex);
    if (mutex)
        CloseHandle(mutex);
    return mutex != nullptr;
}

// The top-level window under the middle of the screen.
HWND WindowInTheMiddle()
{
    const POINT middle{GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2};
    return GetAncestor(WindowFromPoint(middle), GA_ROOT);
}

// Covering the screen, the foreground window, and what a user sees in the middle.
bool InFront(const LockScreen& form)
{
    return form.CoversScreen() && GetForegroundWindow() == form.Handle() && WindowInTheMiddle() == form.Handle();
}

// The share of black pixels in a screenshot of the whole screen.
double BlackShareOfScreen()
{
    const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    const Pixels pixels = CaptureScreen(screen);
    long black = 0;
    for (const std::uint32_t p : pixels)
        black += ((p >> 16) & 0xFF) < 16 && ((p >> 8) & 0xFF) < 16 && (p & 0xFF) < 16;
    return pixels.empty() ? 0.0 : double(black) / double(pixels.size());
}

bool Red(COLORREF c) { return GetRValue(c) > 200 && GetGValue(c) < 60 && GetBValue(c) < 60; }
bool Lime(COLORREF c) { return GetGValue(c) > 200 && GetRValue(c) < 60 && GetBValue(c) < 60; }

// Pixels of a colour in a control's own drawing.
int InkOf(HWND control, bool (*color)(COLORREF))
{
    int n = 0;
    for (const std::uint32_t p : PrintClient(control, PRF_CLIENT | PRF_ERASEBKGND))
        n += color(ColorOf(p));
    return n;
}

// ---- Messages the lock screen and the application's window receive ---------------------

struct Seen {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool posted;
    HWND insertAfter;  // of WM_WINDOWPOSCHANGING
};

// Records, through thread hooks, the messages of the kinds the tests look for.
class MessageTrace {
public:
    MessageTrace()
    {
        current_ = this;
        sent_ = SetWindowsHookExA(WH_CALLWNDPROC, Sent, nullptr, GetCurrentThreadId());
        posted_ = SetWindowsHookExA(WH_GETMESSAGE, Posted, nullptr, GetCurrentThreadId());
    }
    ~MessageTrace()
    {
        UnhookWindowsHookEx(sent_);
        UnhookWindowsHookEx(posted_);
        current_ = nullptr;
    }
    MessageTrace(const MessageTrace&) = delete;
    MessageTrace& operator=(const MessageTrace&) = delete;

    bool Has(const std::function<bool(const Seen&)>& match) const
    {
        for (const Seen& s : seen)
            if (match(s))
                return true;
        return false;
    }

    std::vector<Seen> seen;

private:
    static bool Wanted(UINT message)
    {
        switch (message) {
        case WM_SYSCOMMAND:
        case WM_CLOSE:
        case WM_SHOWWINDOW:
        case WM_SIZE:
        case WM_WINDOWPOSCHANGING: return true;
        }
        return false;
    }
    static LRESULT CALLBACK Sent(int code, WPARAM wParam, LPARAM lParam)
    {
        const auto* m = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (code == HC_ACTION && current_ && Wanted(m->message)) {
            const HWND after = m->message == WM_WINDOWPOSCHANGING
                                   ? reinterpret_cast<const WINDOWPOS*>(m->lParam)->hwndInsertAfter
                                   : nullptr;
            current_->seen.push_back({m->hwnd, m->message, m->wParam, m->lParam, false, after});
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static LRESULT CALLBACK Posted(int code, WPARAM wParam, LPARAM lParam)
    {
        const auto* m = reinterpret_cast<const MSG*>(lParam);
        if (code == HC_ACTION && wParam == PM_REMOVE && current_ && Wanted(m->message))
            current_->seen.push_back({m->hwnd, m->message, m->wParam, m->lParam, true, nullptr});
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static MessageTrace* current_;
    HHOOK sent_;
    HHOOK posted_;
};

MessageTrace* MessageTrace::current_ = nullptr;

// The lock screen was hidden or minimized (and later shown again).
bool HiddenOrMinimized(const Seen& s)
{
    return (s.message == WM_SHOWWINDOW && s.wParam == FALSE) || (s.message == WM_SIZE && s.wParam == SIZE_MINIMIZED);
}

// ---- Windows the tests put on the desktop -----------------------------------------------

HWND MakeWindow(const char* className, const char* title, int left, int top, int width, int height)
{
    WNDCLASSA wc{};
    if (!GetClassInfoA(GetModuleHandleA(nullptr), className, &wc)) {
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = className;
        RegisterClassA(&wc);
    }
    HWND window = CreateWindowExA(0, className, title, WS_OVERLAPPEDWINDOW, left, top, width, height, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    return window;
}

// ---- The lock, as the main window runs it -----------------------------------------------

struct LockParams {
    std::string profile = "alice";
    std::string password;
    bool shutdownAllowed = true;
    std::vector<std::string> lines{"This computer is locked."};
    std::uint32_t timeOut = 0;
    std::int32_t powerMode = -1;
    lock::LockLoopOptions loop;
};

struct Sound {
    std::string file;
    std::uint32_t flags;
    bool operator==(const Sound& other) const { return file == other.file && flags == other.flags; }
};

const std::string kAlarm = "C:\\Vardex\\alarm.wav";
// A lock that outlives this has lost its script: the watchdog ends it.
constexpr UINT kWatchdogMs = 30000;

void CALLBACK Watchdog(HWND, UINT, UINT_PTR, DWORD)
{
    if (LockScreen* form = FindLockScreen()) {
        ADD_FAILURE() << "the lock did not end: the watchdog ends it";
        form->SetResult(lock::LockResult::Unlocked);
    }
}

class LockScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::App().SetTitle("Vardex");
        state.programDir = "C:\\Vardex\\";
        previousBox_ =
            ui::App().SetMessageBoxFunction([this](HWND, const std::string& text, const std::string&, UINT) -> int {
                if (boxThrows)
                    throw std::runtime_error("the report failed");
                reports.push_back(text);
                return IDOK;
            });
        desktop_ = MakeWindow("Progman", "Program Manager", 0, 0, 300, 200);
        ASSERT_TRUE(Taskbar() && IsWindowVisible(Taskbar())) << "no taskbar on the desktop";
        ASSERT_TRUE(IsWindowVisible(desktop_));
        ASSERT_FALSE(LockMutexExists());
    }

    void TearDown() override
    {
        ui::App().SetMessageBoxFunction(previousBox_);
        if (HWND tray = Taskbar())
            ShowWindow(tray, SW_SHOWNORMAL);
        DestroyWindow(desktop_);
        lock::ProgramGuessThrottle().Succeeded();
    }

    lock::SystemCalls Guarded()
    {
        lock::SystemCalls calls = lock::CurrentSystemCalls();
        calls.listMonitors = [this] { return monitors.empty() ? lock::SystemMonitors() : monitors; };
        calls.exitWindows = [](std::uint32_t) {
            ADD_FAILURE() << "the real ExitWindowsEx was about to be called";
            return false;
        };
        calls.playSound = [this](const std::string& file, std::uint32_t flags) {
            sounds.push_back({file, flags});
            if (soundThrows)
                throw std::runtime_error("no sound device");
            return true;
        };
        return calls;
    }

    // Runs a lock with a user playing these steps inside it; returns when the lock has ended.
    void Lock(std::vector<Step> steps, const LockParams& p = {})
    {
        // A step runs inside the system's dispatch of a timer: nothing may leave it by exception.
        for (Step& step : steps)
            step = [step] {
                try {
                    return step();
                } catch (const std::exception& e) {
                    ADD_FAILURE() << e.what();
                    return true;
                }
            };
        const ui::Bitmap picture = lock::PadlockPicture();
        UserScript user(std::move(steps));
        const UINT_PTR watchdog = SetTimer(nullptr, 0, kWatchdogMs, Watchdog);
        struct KillWatchdog {
            UINT_PTR timer;
            ~KillWatchdog() { KillTimer(nullptr, timer); }
        } kill{watchdog};
        lock::LockRequest request;
        request.picture = &picture;
        request.profileName = p.profile;
        request.password = p.password;
        request.shutdownAllowed = p.shutdownAllowed;
        request.scrollLines = p.lines;
        request.timeOut = p.timeOut;
        request.powerMode = p.powerMode;
        request.writeLog = [this](const std::string& line) {
            log.push_back(line);
            if (onLog)
                onLog(line);
        };
        lock::RunLockScreen(request, state, p.loop);
        EXPECT_TRUE(user.Finished()) << "the lock ended before the user was done";
    }

    // ---- Steps

    static LockScreen& Form()
    {
        LockScreen* form = FindLockScreen();
        if (!form)
            throw std::logic_error("no lock screen");
        return *form;
    }

    // Until the lock screen is up, in front, with the taskbar and the desktop window hidden.
    Step Locked()
    {
        return [this] {
            LockScreen* form = FindLockScreen();
            return form && InFront(*form) && !IsWindowVisible(Taskbar()) && !IsWindowVisible(desktop_);
        };
    }
    static Step Until(std::function<bool()> condition) { return condition; }
    static Step Do(std::function<void()> action)
    {
        return [action] {
            action();
            return true;
        };
    }
    static Step Type(const std::string& text)
    {
        return Do([text] { TypeChars(Form().passwordEdit->Handle(), text); });
    }
    static Step FieldReads(const std::string& text)
    {
        return [text] { return Form().passwordEdit->Text() == text; };
    }
    static Step Press(UINT key)
    {
        return Do([key] { PressKey(Form().passwordEdit->Handle(), key); });
    }
    static Step Click(ui::Button* LockScreen::*button)
    {
        return Do([button] { ClickMouse((Form().*button)->Handle()); });
    }
    // One tick of the main timer.
    Step Tick()
    {
        return Do([this] { state.lastTickTime += 1; });
    }

    lock::LockState state;  // what the configuration window would feed the lock
    HWND desktop_ = nullptr;
    // The monitors the lock screen is told of; none: the real ones.
    std::vector<lock::Monitor> monitors;
    std::vector<std::string> log;
    // Runs inside the lock's log writer, on the lock's thread: a log that keeps it waiting.
    std::function<void(const std::string& line)> onLog;
    std::vector<std::string> reports;
    std::vector<Sound> sounds;
    bool soundThrows = false;
    bool boxThrows = false;

private:
    ui::Application::MessageBoxFunction previousBox_;
    lock::ScopedSystemCalls calls_{Guarded()};
};

// ---- Taking the desktop and giving it back ----------------------------------------------

class LockScreenLoop : public LockScreenTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LockScreenLoop, CoversTheScreenInFrontWithTheShellHiddenUntilUnlocked)
{
    LockParams p;
    p.loop.waitForInput = GetParam();
    double black = 0;
    bool mutexWhileLocked = false;
    Lock({Locked(), Until([&] { return (black = BlackShareOfScreen()) > 0.75; }),
          Do([&] { mutexWhileLocked = LockMutexExists(); }), Click(&LockScreen::unlockButton)},
         p);

    EXPECT_GT(black, 0.75) << "the screenshot is not mostly black";
    EXPECT_TRUE(mutexWhileLocked);
    EXPECT_FALSE(LockMutexExists());
    EXPECT_EQ(FindLockScreen(), nullptr) << "the lock screen outlived the lock";
    EXPECT_TRUE(IsWindowVisible(Taskbar())) << "the taskbar did not come back";
    EXPECT_TRUE(IsWindowVisible(desktop_)) << "the desktop window did not come back";
    EXPECT_EQ(log, std::vector<std::string>{"Access Permitted"});
}

INSTANTIATE_TEST_SUITE_P(WaitingAndPolling, LockScreenLoop, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "WaitingForInput" : "Polling";
                         });

TEST_F(LockScreenTest, FillsTheLockScreenFromItsParameters)
{
    LockParams p;
    p.profile = "bob";
    p.shutdownAllowed = false;
    p.lines = {"first line", "second line"};
    p.timeOut = 16;
    p.powerMode = 1;
    Lock({Locked(), Do([&] {
              LockScreen& form = Form();
              EXPECT_EQ(TextOf(form.Handle()), "Vardex");
              EXPECT_EQ(form.titleLabel->Text(), "Vardex");
              EXPECT_EQ(form.profileLabel->Text(), "User profile: bob");
              EXPECT_EQ(form.promptLabel->Text(), "Enter lock password:");
              EXPECT_EQ(form.versionLabel->Text(), dialogs::kVersionText);
              EXPECT_EQ(form.unlockButton->Text(), "UnLock");
              EXPECT_EQ(form.shutDownButton->Text(), "Shut Down");
              EXPECT_FALSE(form.shutDownButton->Enabled());
              EXPECT_FALSE(form.pictureImage->Picture().Empty());
              EXPECT_EQ(form.scrollPanel->Lines(), p.lines);
              EXPECT_TRUE(form.scrollPanel->Active());
              EXPECT_EQ(form.Logic().powerSaveTicks, 5u);
              EXPECT_EQ(form.Logic().powerMode, 1);
              EXPECT_EQ(form.Logic().idleTicks, 0u);
              EXPECT_EQ(form.passwordEdit->MaxLength(), 255);
              EXPECT_EQ(form.passwordEdit->PasswordChar(), '*');

              RECT r{};
              GetWindowRect(form.Handle(), &r);
              EXPECT_EQ(r.left, 0);
              EXPECT_EQ(r.top, 0);
              EXPECT_EQ(r.right, GetSystemMetrics(SM_CXSCREEN));
              EXPECT_EQ(r.bottom, GetSystemMetrics(SM_CYSCREEN));
              const LONG_PTR exStyle = GetWindowLongPtrA(form.Handle(), GWL_EXSTYLE);
              EXPECT_TRUE(exStyle & WS_EX_TOOLWINDOW) << "reachable through the taskbar or Alt+Tab";
              EXPECT_TRUE(exStyle & WS_EX_TOPMOST);
              EXPECT_FALSE(GetWindowLongPtrA(form.Handle(), GWL_STYLE) & WS_CAPTION);

              // The field has the focus and comes first in the tab order; the disabled button is skipped.
              EXPECT_EQ(GetFocus(), form.passwordEdit->Handle());
              EXPECT_EQ(GetNextDlgTabItem(form.Handle(), form.passwordEdit->Handle(), FALSE),
                        form.unlockButton->Handle());
              EXPECT_EQ(GetNextDlgTabItem(form.Handle(), form.unlockButton->Handle(), FALSE),
                        form.passwordEdit->Handle());
          }),
          Click(&LockScreen::unlockButton)},
         p);
    EXPECT_EQ(log, std::vector<std::string>{"Access Permitted"});
}

TEST_F(LockScreenTest, ASecondLockDuringALockReturnsAtOnceWithoutAWindowOrALogLine)
{
    std::vector<std::string> innerLog;
    bool innerReturned = false;
    int lockScreens = 0;
    Lock({Locked(), Do([&] {
              const ui::Bitmap picture = lock::PadlockPicture();
              lock::LockRequest inner;
              inner.picture = &picture;
              inner.profileName = "bob";
              inner.writeLog = [&](const std::string& line) { innerLog.push_back(line); };
              lock::RunLockScreen(inner, state);
              innerReturned = true;
              lockScreens = LockScreenCount();
          }),
          Locked(), Click(&LockScreen::unlockButton)});

    EXPECT_TRUE(innerReturned);
    EXPECT_EQ(lockScreens, 1);
    EXPECT_TRUE(innerLog.empty());
    EXPECT_EQ(log, std::vector<std::string>{"Access Permitted"});
    EXPECT_FALSE(LockMutexExists());
}

// ---- The user at the lock screen --------------------------------------------------------

TEST_F(LockScreenTest, EscapeAndDeleteEmptyThePasswordFieldAndEscapePressesNoButton)
{
    for (const UINT key : {UINT(VK_ESCAPE), UINT(VK_DELETE)}) {
        SCOPED_TRACE(key == VK_ESCAPE ? "Esc" : "Delete");
        log.clear();
        LockParams p;
        p.password = "pw";
        Lock({Locked(), Type("secret"), FieldReads("secret"), Press(key), FieldReads(""), Do([] {
                  EXPECT_FALSE(Form().Logic().ShutDownArmed()) << "a key pressed \"Shut Down\"";
                  EXPECT_EQ(Form().Result(), lock::LockResult::None);
              }),
              Type("pw"), FieldReads("pw"), Press(VK_RETURN)},
             p);
        EXPECT_EQ(log, std::vector<std::string>{"Access Permitted"});
    }
}

TEST_F(LockScreenTest, AWrongPasswordTurnsThePromptRedUntilTheSecondTickAndEnterUnlocksWithTheRightOne)
{
    const auto& stored = password_cases::kStoredCases[0];  // hash form
    LockParams p;
    p.password = stored.stored;
    Lock({Locked(), Type("secret 123"), FieldReads("secret 123"), Press(VK_RETURN),
          Until([] { return Form().promptLabel->Text() == "Incorrect password:"; }), Do([&] {
              EXPECT_GT(InkOf(Form().promptLabel->Handle(), Red), 0);
              EXPECT_EQ(InkOf(Form().promptLabel->Handle(), Lime), 0);
              EXPECT_EQ(sounds, (std::vector<Sound>{{kAlarm, 0x01}}));
              EXPECT_EQ(Form().passwordEdit->Text(), "secret 123") << "the field lost what was typed";
          }),
          Tick(), Do([] { EXPECT_EQ(Form().promptLabel->Text(), "Incorrect password:"); }), Tick(),
          Until([] { return Form().promptLabel->Text() == "Enter lock password:"; }), Do([&] {
              EXPECT_GT(InkOf(Form().promptLabel->Handle(), Lime), 0);
              EXPECT_EQ(InkOf(Form().promptLabel->Handle(), Red), 0);
          }),
          Press(VK_ESCAPE), FieldReads(""), Type(stored.password), FieldReads(stored.password), Press(VK_RETURN)},
         p);
    EXPECT_EQ(log, (std::vector<std::string>{"Access Denied", "Access Permitted"}));
}

// Alt+F4 and Alt+Space as the keyboard sends them to the focused field.
void PressWithAlt(HWND target, UINT key)
{
    const LPARAM scan = MapVirtualKeyA(key, MAPVK_VK_TO_VSC);
    PostMessageA(target, WM_SYSKEYDOWN, key, 1 | (scan << 16) | (LPARAM(1) << 29));
    PostMessageA(target, WM_SYSKEYUP, key, 1 | (scan << 16) | (LPARAM(1) << 29) | (LPARAM(3) << 30));
}

TEST_F(LockScreenTest, AltF4AltSpaceAndTheCloseAndMinimizeCommandsLeaveThePcLocked)
{
    MessageTrace trace;
    HWND lockWindow = nullptr;
    const auto received = [&](UINT message, WPARAM command) {
        return [&trace, &lockWindow, message, command] {
            return trace.Has([&](const Seen& s) {
                return s.window == lockWindow && s.message == message &&
                       (message != WM_SYSCOMMAND || (s.wParam & 0xFFF0) == command);
            });
        };
    };
    // One at a time: each is seen arriving, then the lock is checked again.
    Lock({Locked(), Do([&] {
              lockWindow = Form().Handle();
              PressWithAlt(Form().passwordEdit->Handle(), VK_F4);
          }),
          Until(received(WM_SYSCOMMAND, SC_CLOSE)), Locked(),
          Do([&] { PressWithAlt(Form().passwordEdit->Handle(), VK_SPACE); }),
          Until(received(WM_SYSCOMMAND, SC_KEYMENU)), Locked(), Do([&] { PostMessageA(lockWindow, WM_CLOSE, 0, 0); }),
          Until(received(WM_CLOSE, 0)), Locked(), Do([&] { PostMessageA(lockWindow, WM_SYSCOMMAND, SC_MINIMIZE, 0); }),
          Until(received(WM_SYSCOMMAND, SC_MINIMIZE)), Locked(), Do([&] {
              EXPECT_EQ(Form().Result(), lock::LockResult::None);
              EXPECT_TRUE(LockMutexExists());
              HWND menu = FindWindowA("#32768", nullptr);
              EXPECT_FALSE(menu && IsWindowVisible(menu)) << "the window menu opened";
              EXPECT_FALSE(trace.Has([&](const Seen& s) { return s.window == lockWindow && HiddenOrMinimized(s); }))
                  << "discarded commands hid or minimized it";
          }),
          Click(&LockScreen::unlockButton)});
    EXPECT_EQ(log, std::vector<std::string>{"Access Permitted"});
}

// ---- The keys a lock holds back, while its thread is busy ------------------------------

// A key pressed through the system's input queue, where the hook sees it.
void SendKeyPress(WORD key)
{
    SendKey(key, false);
    SendKey(key, true);
}

// Pumps this thread's messages until the condition holds or the time is up.
bool PumpUntil(const std::function<bool()>& condition, DWORD limitMs = 3000)
{
    const ULONGLONG end = GetTickCount64() + limitMs;
    for (;;) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
        if (condition())
            return true;
        if (GetTickCount64() >= end)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

// A wrong password checked against a real hash and then a log line that keeps the lock's
// thread for 3 s in all (the settings pipe may take up to 5 s): longer than Windows lets a
// keyboard hook take to answer. The chords sent meanwhile from another thread, and again
// once the lock's thread is back, must not reach the hot keys of the test's window.
TEST_F(LockScreenTest, TheSwitchingChordsStayHeldWhileTheLocksThreadIsBusyAndAfterIt)
{
    constexpr DWORD kBusyMs = 3000;
    HotKeyWindow hotKeys;
    const std::vector<int> ids = hotKeys.RegisterChords();
    ASSERT_FALSE(ids.empty()) << "no chord could be registered";
    const auto sendAll = [&] {
        for (int id : ids)
            SendChord(kChords[id - 1]);
    };
    const auto firedLast = [&](int id) { return !hotKeys.fired.empty() && hotKeys.fired.back() == id; };
    // Each chord arrives as a hot key without a lock: the checks below can see one pass.
    for (int id : ids) {
        SendChord(kChords[id - 1]);
        EXPECT_TRUE(PumpUntil([&] { return firedLast(id); })) << kChords[id - 1].name << " never arrives";
    }
    hotKeys.fired.clear();

    // The sender waits for the lock's thread to be busy; the lock's thread waits for it.
    const platform::OwnedHandle busy(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    const platform::OwnedHandle sent(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    std::thread sender([&] {
        if (WaitForSingleObject(busy.Get(), kWatchdogMs) != WAIT_OBJECT_0)
            return;
        sendAll();
        SetEvent(sent.Get());
    });
    ULONGLONG busyFrom = 0;
    ULONGLONG busyFor = 0;
    onLog = [&](const std::string& line) {
        if (line != lock::kAccessDenied)
            return;
        SetEvent(busy.Get());
        WaitForSingleObject(sent.Get(), kBusyMs);
        // Sleep may wake a tick early.
        while ((busyFor = GetTickCount64() - busyFrom) < kBusyMs)
            Sleep(static_cast<DWORD>(kBusyMs - busyFor));
    };
    LockParams p;
    p.password = store::HashPassword("right one");
    // What fired during the lock, and how much of it before the second round.
    std::size_t firedWhileBusy = SIZE_MAX;
    Lock({Locked(), Type("wrong"), FieldReads("wrong"), Do([&] { busyFrom = GetTickCount64(); }), Press(VK_RETURN),
          Until([] { return Form().promptLabel->Text() == lock::kIncorrectPasswordText; }), Press(VK_ESCAPE),
          FieldReads(""),
          // Typed after the chords, this arrives after them: by then any of them would have too.
          Do([] { SendKeyPress('Q'); }), FieldReads("q"), Do([&] {
              firedWhileBusy = hotKeys.fired.size();
              sendAll();
              SendKeyPress('Q');
          }),
          FieldReads("qq"), Press(VK_ESCAPE), FieldReads(""), Type("right one"), Press(VK_RETURN)},
         p);
    sender.join();

    EXPECT_EQ(log, (std::vector<std::string>{lock::kAccessDenied, lock::kAccessPermitted}));
    EXPECT_GE(busyFor, kBusyMs) << "the lock's thread was not kept busy";
    EXPECT_EQ(WaitForSingleObject(sent.Get(), 0), WAIT_OBJECT_0) << "the chords were not sent while it was";
    for (std::size_t i = 0; i < hotKeys.fired.size(); ++i)
        ADD_FAILURE() << kChords[hotKeys.fired[i] - 1].name << " got past the lock "
                      << (i < firedWhileBusy ? "while its thread was busy" : "after its thread was busy");
    // The hook went with the lock.
    hotKeys.fired.clear();
    for (int id : ids) {
        SendChord(kChords[id - 1]);
        EXPECT_TRUE(PumpUntil([&] { return firedLast(id); })) << kChords[id - 1].name << " is held after the unlock";
    }
}

// A low-level hook put in after the lock's, so called before it, that lets every key pass
// without asking the hooks behind it: to the lock as if Windows had taken its hook off.
class HookInFront {
public:
    HookInFront()
        : stop_(CreateEventA(nullptr, TRUE, FALSE, nullptr)), ready_(CreateEventA(nullptr, TRUE, FALSE, nullptr))
    {
        thread_ = std::thread([this] {
            const platform::OwnedHook hook(SetWindowsHookExA(WH_KEYBOARD_LL, PassAll, GetModuleHandleA(nullptr), 0));
            installed = static_cast<bool>(hook);
            SetEvent(ready_.Get());
            const HANDLE stop = stop_.Get();
            while (MsgWaitForMultipleObjectsEx(1, &stop, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE) != WAIT_OBJECT_0) {
                MSG m;
                while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
                    DispatchMessageA(&m);
            }
        });
        WaitForSingleObject(ready_.Get(), INFINITE);
    }
    ~HookInFront()
    {
        SetEvent(stop_.Get());
        thread_.join();
    }
    HookInFront(const HookInFront&) = delete;
    HookInFront& operator=(const HookInFront&) = delete;

    bool installed = false;

private:
    static LRESULT CALLBACK PassAll(int code, WPARAM message, LPARAM lParam)
    {
        return code == HC_ACTION ? 0 : CallNextHookEx(nullptr, code, message, lParam);
    }

    platform::OwnedHandle stop_;
    platform::OwnedHandle ready_;
    std::thread thread_;
};

TEST_F(LockScreenTest, TheLocksHookIsPutBackInFrontWithinItsRenewal)
{
    HotKeyWindow hotKeys;
    const std::vector<int> ids = hotKeys.RegisterChords();
    ASSERT_FALSE(ids.empty()) << "no chord could be registered";
    std::unique_ptr<HookInFront> inFront;
    ULONGLONG since = 0;
    LockParams p;
    p.password = "pw";
    Lock({Locked(), Do([&] {
              inFront = std::make_unique<HookInFront>();
              since = GetTickCount64();
          }),
          Until([&] { return GetTickCount64() - since > lock::KeyGuard::kRenewMs + 500; }), Do([&] {
              for (int id : ids)
                  SendChord(kChords[id - 1]);
              // Typed after the chords, this arrives after them: by then any of them would have too.
              SendKeyPress('Q');
          }),
          FieldReads("q"), Press(VK_ESCAPE), FieldReads(""), Type("pw"), Press(VK_RETURN)},
         p);
    ASSERT_TRUE(inFront && inFront->installed) << "the test's own hook was refused";
    inFront.reset();
    for (int id : hotKeys.fired)
        ADD_FAILURE() << kChords[id - 1].name << " got past the lock behind another hook";
}

// ---- Another program against the lock ---------------------------------------------------

struct Intrusion {
    const char* action;
    // How the lock screen received it.
    std::function<bool(const Seen&)> received;
    // Discarded: the lock screen is never hidden or minimized, not even for a moment.
    bool discarded;
};

std::string ProgramBesideThisOne(const char* name)
{
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string dir = path;
    dir.erase(dir.find_last_of("\\/") + 1);
    return dir + name;
}

TEST_F(LockScreenTest, AnotherProgramCannotCloseHideMinimizeRestoreOrLowerTheLockScreen)
{
    const Intrusion intrusions[] = {
        {"close", [](const Seen& s) { return s.posted && s.message == WM_CLOSE; }, true},
        {"syscommand", [](const Seen& s) { return s.posted && s.message == WM_SYSCOMMAND && s.wParam == SC_CLOSE; },
         true},
        {"hide", [](const Seen& s) { return s.message == WM_SHOWWINDOW && s.wParam == FALSE; }, false},
        {"minimize", [](const Seen& s) { return s.message == WM_SIZE && s.wParam == SIZE_MINIMIZED; }, false},
        {"restore", [](const Seen& s) { return s.message == WM_SIZE && s.wParam == SIZE_RESTORED; }, false},
        {"bottom", [](const Seen& s) { return s.message == WM_WINDOWPOSCHANGING && s.insertAfter == HWND_BOTTOM; },
         false},
    };
    // A plain window across the middle of the screen: whatever lowers the lock shows it.
    HWND other = MakeWindow("VardexLockTestOther", "Other", 150, 150, 724, 468);
    for (const Intrusion& intrusion : intrusions) {
        SCOPED_TRACE(intrusion.action);
        log.clear();
        MessageTrace trace;
        PROCESS_INFORMATION process{};
        DWORD exitCode = 1;
        HWND lockWindow = nullptr;
        Lock({Locked(), Do([&] {
                  lockWindow = Form().Handle();
                  std::string command = "lock_intruder.exe " +
                                        std::to_string(reinterpret_cast<std::uintptr_t>(lockWindow)) + " " +
                                        intrusion.action;
                  STARTUPINFOA startup{};
                  startup.cb = sizeof startup;
                  const std::string program = ProgramBesideThisOne("lock_intruder.exe");
                  ASSERT_TRUE(CreateProcessA(program.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                             &startup, &process))
                      << program << ": error " << GetLastError();
              }),
              Until([&] { return WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0; }), Until([&] {
                  return trace.Has([&](const Seen& s) { return s.window == lockWindow && intrusion.received(s); });
              }),
              Locked(), Do([&] {
                  EXPECT_EQ(Form().Result(), lock::LockResult::None);
                  EXPECT_TRUE(LockMutexExists());
                  if (intrusion.discarded) {
                      EXPECT_FALSE(
                          trace.Has([&](const Seen& s) { return s.window == lockWindow && HiddenOrMinimized(s); }));
                  }
              }),
              Click(&LockScreen::unlockButton)});
        if (process.hProcess) {
            GetExitCodeProcess(process.hProcess, &exitCode);
            CloseHandle(process.hProcess);
            CloseHandle(process.hThread);
        }
        EXPECT_EQ(exitCode, 0u) << "the other program did not act";
        EXPECT_EQ(log, std::vector<std::string>{"Access Permitted"});
    }
    DestroyWindow(other);
}

// ---- The ends ---------------------------------------------------------------------------

// What happens to a running lock, and whether that alone ends it.
struct EndCase {
    const char* what;
    enum class Act { ShutDownTwice, CloseMainForm, PostQuit, EndRunningLock } act;
    bool windowsAccepts;  // what the faked ExitWindowsEx answers
    bool endsTheLock;     // else the password ends it afterwards
    bool quits;           // the application's run ends (now, or after the unlock)
    std::vector<std::string> exitCalls;
};

// Only the password, a shutdown Windows accepted and EndRunningLock (the session ending) end
// a lock; a refused shutdown says so on the lock screen; closing the main form or a quit
// message leaves it running. The two ends that are not the password leave the desktop hidden.
TEST_F(LockScreenTest, OnlyItsOwnEndsEndTheLock)
{
    using Act = EndCase::Act;
    const EndCase cases[] = {
        {"\"Shut Down\" pressed twice, Windows accepts", Act::ShutDownTwice, true, true, true, {"ExitWindowsEx 5"}},
        {"\"Shut Down\" pressed twice, Windows refuses", Act::ShutDownTwice, false, false, false, {"ExitWindowsEx 5"}},
        {"the main form closes", Act::CloseMainForm, true, false, true, {}},
        {"a quit message is posted to the thread", Act::PostQuit, true, false, false, {}},
        {"the session ends", Act::EndRunningLock, true, true, false, {}},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        std::vector<std::string> exitCalls;
        lock::SystemCalls fakes = lock::CurrentSystemCalls();
        fakes.exitWindows = [&](std::uint32_t flags) {
            exitCalls.push_back("ExitWindowsEx " + std::to_string(flags));
            return c.windowsAccepts;
        };
        lock::ScopedSystemCalls scope(fakes);
        ui::Application app;
        ui::Form main(app);
        app.SetMainForm(&main);
        LockParams p;
        p.password = "pw";
        p.loop.application = &app;
        std::vector<Step> steps{Locked()};
        switch (c.act) {
        case Act::ShutDownTwice:
            steps.push_back(Click(&LockScreen::shutDownButton));
            steps.push_back(Until([] { return Form().Logic().ShutDownArmed(); }));
            steps.push_back(Click(&LockScreen::shutDownButton));
            break;
        case Act::CloseMainForm: steps.push_back(Do([&] { main.Close(); })); break;
        case Act::PostQuit: steps.push_back(Do([] { PostThreadMessageA(GetCurrentThreadId(), WM_QUIT, 0, 0); })); break;
        case Act::EndRunningLock: steps.push_back(Do([] { lock::EndRunningLock(); })); break;
        }
        bool failureShown = false;
        if (!c.endsTheLock) {
            // What was done has been handled: then the lock must still hold.
            steps.push_back(Until([&] { return c.exitCalls.empty() || exitCalls == c.exitCalls; }));
            steps.push_back(Locked());
            steps.push_back(Do([&] {
                EXPECT_EQ(Form().Result(), lock::LockResult::None);
                EXPECT_TRUE(LockMutexExists());
                EXPECT_TRUE(lock::LockRunning());
                HWND line = nullptr;
                for (HWND child : Children(Form().Handle()))
                    if (TextOf(child) == lock::kShutdownFailedText)
                        line = child;
                failureShown = line && IsWindowVisible(line) && InkOf(line, Red) > 0;
            }));
            steps.push_back(Type("pw"));
            steps.push_back(Click(&LockScreen::unlockButton));
        }
        Lock(steps, p);

        EXPECT_FALSE(lock::LockRunning());
        EXPECT_FALSE(LockMutexExists());
        EXPECT_EQ(FindLockScreen(), nullptr);
        EXPECT_EQ(exitCalls, c.exitCalls);
        EXPECT_EQ(failureShown, !c.windowsAccepts && !c.endsTheLock);
        // The run ends after the lock; a run that quit handles no messages any more.
        app.PumpMessages();
        EXPECT_EQ(app.QuitReceived(), c.quits);
        if (c.endsTheLock) {
            EXPECT_FALSE(IsWindowVisible(Taskbar()));
            EXPECT_FALSE(IsWindowVisible(desktop_));
            EXPECT_TRUE(log.empty());
            ShowWindow(Taskbar(), SW_SHOWNORMAL);
            ShowWindow(desktop_, SW_SHOWNOACTIVATE);
        } else {
            EXPECT_TRUE(IsWindowVisible(Taskbar()));
            EXPECT_TRUE(IsWindowVisible(desktop_));
            EXPECT_EQ(log, std::vector<std::string>{"Access Permitted"});
        }
    }
}

// ---- Power, warning, alarm ------------------------------------------------------------

TEST_F(LockScreenTest, MonitorPowerIsPostedToTheApplicationsWindowAndAMouseMoveOrAFocusChangeWakesIt)
{
    MessageTrace trace;
    // At least this many SC_MONITORPOWER commands with this mode reached the application's window.
    const auto posted = [&](LPARAM mode, std::size_t times) {
        return [&trace, mode, times] {
            std::size_t n = 0;
            for (const Seen& s : trace.seen)
                n += s.posted && s.window == ui::App().Handle() && s.message == WM_SYSCOMMAND &&
                     s.wParam == SC_MONITORPOWER && s.lParam == mode;
            return n >= times;
        };
    };
    LockParams p;
    p.timeOut = 0;
    p.powerMode = 0;
    Lock({Locked(), Tick(), Until(posted(0, 1)), Do([] {
              EXPECT_EQ(Form().Logic().idleTicks, 1u);
              PostMessageA(Form().pictureImage->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
          }),
          Until(posted(-1, 1)), Do([] { EXPECT_EQ(Form().Logic().idleTicks, 0u); }),
          // Applied again, then the focus moves to a button: that is activity too.
          Tick(), Until(posted(0, 2)), Do([] { Form().unlockButton->SetFocus(); }), Until(posted(-1, 2)),
          Click(&LockScreen::unlockButton)},
         p);
}

TEST_F(LockScreenTest, TimeExpiredPutsTheRedWarningInTheScrollTextAndSoundsTheAlarmAtEachTick)
{
    Lock({Locked(), Do([this] {
              state.timeExpired = true;
              state.lastTickTime += 1;
          }),
          Until([] { return Form().scrollPanel->Lines() == lock::WarningLines(); }), Do([&] {
              EXPECT_TRUE(Form().scrollPanel->Active());
              EXPECT_EQ(Form().scrollPanel->FontColor(), RGB(255, 0, 0));
              EXPECT_EQ(sounds, (std::vector<Sound>{{kAlarm, 0x11}}));
          }),
          Tick(), Do([&] { EXPECT_EQ(sounds.size(), 2u); }), Do([this] { state.timeExpired = false; }), Tick(), Do([&] {
              EXPECT_EQ(sounds.size(), 2u) << "the alarm went on";
              EXPECT_EQ(Form().scrollPanel->Lines(), lock::WarningLines());
          }),
          Click(&LockScreen::unlockButton)});
}

// ---- Errors -----------------------------------------------------------------------------

TEST_F(LockScreenTest, AnErrorInTheLocksWorkIsReportedAndTheLockGoesOn)
{
    soundThrows = true;
    LockParams p;
    p.password = "pw";
    Lock({Locked(), Do([this] {
              state.timeExpired = true;  // the alarm at the tick fails in the loop's own step
              state.lastTickTime += 1;
          }),
          Until([&] { return reports.size() == 1; }), Type("wrong"), FieldReads("wrong"),
          Press(VK_RETURN),  // the alarm of a wrong password fails in a message handler
          Until([&] { return reports.size() == 2; }), Locked(), Do([&] {
              EXPECT_EQ(Form().Result(), lock::LockResult::None);
              EXPECT_EQ(log, std::vector<std::string>{"Access Denied"});
          }),
          Press(VK_ESCAPE), FieldReads(""), Type("pw"), FieldReads("pw"), Press(VK_RETURN)},
         p);
    EXPECT_EQ(reports, (std::vector<std::string>{"no sound device", "no sound device"}));
    EXPECT_EQ(log, (std::vector<std::string>{"Access Denied", "Access Permitted"}));
}

TEST_F(LockScreenTest, AnErrorThatCannotBeReportedEndsTheLockAndReachesTheCaller)
{
    soundThrows = true;
    boxThrows = true;
    EXPECT_THROW(Lock({Locked(), Do([this] {
                           state.timeExpired = true;
                           state.lastTickTime += 1;
                       })}),
                 std::runtime_error);
    EXPECT_FALSE(LockMutexExists());
    EXPECT_EQ(FindLockScreen(), nullptr);
    EXPECT_FALSE(IsWindowVisible(Taskbar())) << "only an unlock gives the desktop back";
}

// ---- Every monitor ----------------------------------------------------------------------

RECT RectOf(const dialogs::Rect& r) { return RECT{r.left, r.top, r.left + r.width, r.top + r.height}; }

std::string Text(const RECT& r)
{
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

RECT WindowRect(HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

bool Inside(const RECT& inner, const RECT& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// The lock screen spans exactly these monitors and its controls lie on the primary one
// (all of them give their screen rectangles; the layout rule fixes the title's and the
// picture's right edges and the version's bottom by the primary monitor's).
void ExpectCovers(const std::vector<lock::Monitor>& layout)
{
    const lock::LockScreen& form = *FindLockScreen();
    RECT all = RectOf(layout.front().area);
    RECT primary{};
    for (const lock::Monitor& m : layout) {
        const RECT r = RectOf(m.area);
        UnionRect(&all, &all, &r);
        if (m.primary)
            primary = r;
    }
    EXPECT_EQ(Text(WindowRect(form.Handle())), Text(all));
    const int x8 = MulDiv(8, form.baseX, 4);
    for (const ui::Control* control :
         std::initializer_list<const ui::Control*>{form.titleLabel, form.profileLabel, form.promptLabel,
                                                   form.versionLabel, form.passwordEdit, form.unlockButton,
                                                   form.shutDownButton, form.pictureImage, form.scrollPanel}) {
        const RECT r = WindowRect(control->Handle());
        EXPECT_TRUE(Inside(r, primary)) << ClassOf(control->Handle()) << " at " << Text(r) << " is off the primary "
                                        << Text(primary);
    }
    EXPECT_EQ(WindowRect(form.titleLabel->Handle()).right, primary.right - x8);
    EXPECT_EQ(WindowRect(form.pictureImage->Handle()).right, primary.right - x8);
    EXPECT_EQ(WindowRect(form.versionLabel->Handle()).top, primary.bottom - MulDiv(16, form.baseY, 8));
}

struct MonitorLayout {
    const char* what;
    std::vector<lock::Monitor> monitors;
};

// The primary monitor is where Wine's desktop is, so that the test sees the lock in front.
const lock::Monitor kPrimary{{0, 0, 1024, 768}, true};

const MonitorLayout kLayouts[] = {
    {"side by side", {kPrimary, {{1024, 0, 1280, 1024}, false}}},
    {"stacked", {{{0, -600, 800, 600}, false}, kPrimary}},
    {"negative origins", {kPrimary, {{-1280, -256, 1280, 1024}, false}, {{1024, 512, 640, 480}, false}}},
};

TEST_F(LockScreenTest, CoversEveryMonitorWithThePasswordOnThePrimaryOne)
{
    for (const MonitorLayout& layout : kLayouts) {
        SCOPED_TRACE(layout.what);
        monitors = layout.monitors;
        log.clear();
        Lock({Locked(), Do([&] { ExpectCovers(layout.monitors); }), Click(&LockScreen::unlockButton)});
        EXPECT_EQ(log, std::vector<std::string>{"Access Permitted"});
    }
}

TEST_F(LockScreenTest, ADisplayChangeDuringALockLaysItOutAgainAtOnce)
{
    // clang-format off
    const std::vector<lock::Monitor> steps[] = {
        {kPrimary, {{-800, -100, 800, 600}, false}},      // two monitors
        {kPrimary},                                       // one removed
        {kPrimary, {{1024, 0, 1280, 1024}, false}},       // another added
        {{{0, 0, 800, 600}, true}, {{800, 0, 1280, 1024}, false}},  // the primary at a new resolution
    };
    // clang-format on
    monitors = steps[0];
    std::vector<Step> script{Locked(), Do([&] { ExpectCovers(steps[0]); })};
    for (std::size_t i = 1; i < std::size(steps); ++i) {
        script.push_back(Do([&, i] {
            SCOPED_TRACE("change " + std::to_string(i));
            monitors = steps[i];
            // As the system sends it to every top-level window; checked as soon as it returns.
            SendMessageA(Form().Handle(), WM_DISPLAYCHANGE, 32, MAKELPARAM(1024, 768));
            ExpectCovers(steps[i]);
        }));
        script.push_back(Locked());
    }
    script.push_back(Click(&LockScreen::unlockButton));
    Lock(script);
    EXPECT_EQ(log, std::vector<std::string>{"Access Permitted"});
}

TEST_F(LockScreenTest, EverySecondaryTaskbarIsHiddenWhileLockedAndShownAfterTheUnlock)
{
    HWND taskbars[] = {MakeWindow("Shell_SecondaryTrayWnd", "", 1024, 0, 800, 40),
                       MakeWindow("Shell_SecondaryTrayWnd", "", -800, 0, 800, 40)};
    const auto noneVisible = [&] { return !IsWindowVisible(taskbars[0]) && !IsWindowVisible(taskbars[1]); };
    Lock({Locked(), Until(noneVisible), Do([&] { ShowWindow(taskbars[1], SW_SHOWNOACTIVATE); }), Until(noneVisible),
          Click(&LockScreen::unlockButton)});
    EXPECT_TRUE(IsWindowVisible(taskbars[0]));
    EXPECT_TRUE(IsWindowVisible(taskbars[1]));
    for (HWND w : taskbars)
        DestroyWindow(w);
}

// ---- Guessing ---------------------------------------------------------------------------

// lock_intruder with these arguments against the lock screen; its process handle.
HANDLE StartIntruder(HWND lockWindow, const std::string& arguments)
{
    std::string command =
        "lock_intruder.exe " + std::to_string(reinterpret_cast<std::uintptr_t>(lockWindow)) + " " + arguments;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const std::string program = ProgramBesideThisOne("lock_intruder.exe");
    if (!CreateProcessA(program.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        ADD_FAILURE() << program << ": error " << GetLastError();
        return nullptr;
    }
    CloseHandle(process.hThread);
    return process.hProcess;
}

bool ReadOnly(HWND edit) { return (GetWindowLongPtrA(edit, GWL_STYLE) & ES_READONLY) != 0; }

TEST_F(LockScreenTest, AGuessingProgramGetsFiveTriesAndThenNotEvenTheRightPasswordIsChecked)
{
    LockParams p;
    p.password = "right one";
    HANDLE guesser = nullptr;
    DWORD exitCode = 1;
    const auto finished = [&] {
        if (WaitForSingleObject(guesser, 0) != WAIT_OBJECT_0)
            return false;
        GetExitCodeProcess(guesser, &exitCode);
        CloseHandle(guesser);
        return true;
    };
    const std::vector<std::string> fiveDenied(5, "Access Denied");
    // Five wrong ones, then the right one, over and over.
    const std::string guesses = "guess 40 aaa bbb ccc ddd eee \"right one\"";
    Lock({Locked(), Do([&] { guesser = StartIntruder(Form().Handle(), guesses); }), Until(finished), Do([&] {
              EXPECT_EQ(exitCode, 0u) << "the guessing program did not run";
              EXPECT_EQ(log, fiveDenied) << "tries after the fifth were checked";
              EXPECT_EQ(sounds.size(), 5u);
              EXPECT_EQ(Form().promptLabel->Text().rfind("Incorrect password. Next try in 0:", 0), 0u)
                  << Form().promptLabel->Text();
              EXPECT_GT(InkOf(Form().promptLabel->Handle(), Red), 0);
              EXPECT_TRUE(ReadOnly(Form().passwordEdit->Handle()));
          }),
          // A user's typing goes nowhere meanwhile.
          Press(VK_ESCAPE), FieldReads(""), Type("right one"), Press(VK_RETURN), Do([&] {
              EXPECT_EQ(Form().passwordEdit->Text(), "");
              EXPECT_EQ(log, fiveDenied);
              EXPECT_EQ(Form().Result(), lock::LockResult::None);
          }),
          // The wait over (as if 30 s had passed): the field takes typing again.
          Do([] { lock::ProgramGuessThrottle().Succeeded(); }),
          Until([] { return Form().promptLabel->Text() == "Enter lock password:"; }),
          Do([] { EXPECT_FALSE(ReadOnly(Form().passwordEdit->Handle())); }), Type("right one"), Press(VK_RETURN)},
         p);
    std::vector<std::string> expected = fiveDenied;
    expected.push_back("Access Permitted");
    EXPECT_EQ(log, expected);
}

}  // namespace
