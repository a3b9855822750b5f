/*
 * Runs a real lock on the test's own thread while a scripted user plays steps against it, and
 * tells whether the script got through. Lock sets up the script and a watchdog timer, then blocks
 * in RunLockScreen, whose message dispatch is what lets both of them act. The step makers return
 * closures that look the lock screen up when they run, since no lock exists yet while a test is
 * building its script.
 */
#include "tests/win/lock_session.h"
#include "common/names.h"

#include <windows.h>

#include <stdexcept>
#include <utility>

#include "lock/padlock_picture.h"

namespace {

// A lock that outlives this has lost its script: the watchdog ends it.
constexpr UINT kWatchdogMs = 30000;

void CALLBACK Watchdog(HWND, UINT, UINT_PTR, DWORD)
{
    // A timer callback gets no context pointer, so the form is found by its window class; a tick
    // with no lock up does nothing.
    if (lock::LockScreen* form = FindLockScreen()) {
        ADD_FAILURE() << "the lock did not end: the watchdog ends it";
        form->SetResult(lock::LockResult::Unlocked);
    }
}

}  // namespace

lock::LockScreen* FindLockScreen()
{
    return dynamic_cast<lock::LockScreen*>(ui::Window::FromHandle(FindWindowA(names::kLockScreenClass, nullptr)));
}

lock::LockScreen& LockForm()
{
    lock::LockScreen* form = FindLockScreen();
    if (!form)
        throw std::logic_error("no lock screen");
    return *form;
}

void LockSession::SetUp()
{
    ui::App().SetTitle("Vardex");
    state.programDir = "C:\\Vardex\\";
    // The handler captures this, so TearDown has to take it out before the fixture is destroyed.
    // Answering IDOK at once keeps a box from blocking the run.
    previousBox_ = ui::App().SetMessageBoxFunction([this](HWND, const std::string& text, const std::string&, UINT) {
        reports.push_back(text);
        return IDOK;
    });
}

void LockSession::TearDown()
{
    ui::App().SetMessageBoxFunction(previousBox_);
    if (HWND tray = FindWindowA("Shell_TrayWnd", nullptr))
        ShowWindow(tray, SW_SHOWNORMAL);
}

lock::SystemCalls LockSession::Guarded()
{
    lock::SystemCalls calls = lock::CurrentSystemCalls();
    calls.exitWindows = [](std::uint32_t) {
        ADD_FAILURE() << "the real ExitWindowsEx was about to be called";
        return false;
    };
    calls.playSound = [](const std::string&, std::uint32_t) { return true; };
    return calls;
}

bool LockSession::Lock(std::vector<Step> steps, const std::string& password, const lock::LogWriter& writeLog)
{
    // A step runs inside the system's dispatch of a timer: nothing may leave it by exception.
    for (Step& step : steps)
        step = [step] {
            // The closure holds a copy of the original step, taken before the assignment replaces
            // it; a capture by reference would make it call itself. A step that threw counts as
            // done.
            try {
                return step();
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
                return true;
            }
        };
    static const ui::Bitmap picture = lock::PadlockPicture();
    UserScript user(std::move(steps));
    // With no window the system picks the timer's id, so KillTimer needs the value returned here.
    const UINT_PTR watchdog = SetTimer(nullptr, 0, kWatchdogMs, Watchdog);
    lock::LockRequest request;
    request.picture = &picture;
    request.profileName = "alice";
    request.password = password;
    request.scrollLines = {"This computer is locked."};
    request.writeLog = writeLog;
    lock::RunLockScreen(request, state);
    KillTimer(nullptr, watchdog);
    return user.Finished() && !user.TimedOut();
}

bool LockSession::Locked()
{
    lock::LockScreen* form = FindLockScreen();
    return form && form->CoversScreen() && GetForegroundWindow() == form->Handle();
}

LockSession::Step LockSession::Type(const std::string& text)
{
    return [text] {
        TypeChars(LockForm().passwordEdit->Handle(), text);
        return true;
    };
}

LockSession::Step LockSession::FieldReads(const std::string& text)
{
    return [text] { return LockForm().passwordEdit->Text() == text; };
}

LockSession::Step LockSession::Press(UINT key)
{
    return [key] {
        PressKey(LockForm().passwordEdit->Handle(), key);
        return true;
    };
}

LockSession::Step LockSession::ClickUnLock()
{
    return [] {
        ClickMouse(LockForm().unlockButton->Handle());
        return true;
    };
}
