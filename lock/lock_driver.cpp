#include "lock/lock_driver.h"

#include <windows.h>

#include <exception>
#include <memory>

#include "lock/key_guard.h"
#include "lock/lock_screen.h"
#include "platform/win32/handles.h"

namespace lock {

const char kLockMutexName[] = "Vdxmu02";
const char kShutdownFailedText[] = "Shut Down failed: Windows did not shut down.";

namespace {

const char kTaskbarClass[] = "Shell_TrayWnd";
const char kDesktopClass[] = "Progman";
// One on each further monitor (Windows 8 and later), so all of them.
const char kSecondaryTaskbarClass[] = "Shell_SecondaryTrayWnd";

// Every top-level window of the class, not only the first: a program's own window of the
// class, found first, must not hide the real one from us.
HWND NextOfClass(const char* className, HWND after)
{
    return FindWindowExA(nullptr, after, className, nullptr);
}

void HideAllIfVisible(const char* className)
{
    for (HWND w = NextOfClass(className, nullptr); w; w = NextOfClass(className, w)) {
        if (IsWindowVisible(w))
            ShowWindow(w, SW_HIDE);
    }
}

void ShowAllFound(const char* className)
{
    for (HWND w = NextOfClass(className, nullptr); w; w = NextOfClass(className, w))
        ShowWindow(w, SW_SHOWNORMAL);
}

// The lock this program runs, if any; what ends it from outside its loop goes through here.
struct RunningLock {
    LockScreen* form = nullptr;
    ui::Label* shutdownFailed = nullptr;
};
RunningLock* running = nullptr;

// How often the lock's upkeep runs from a timer too: a window procedure that enters a modal
// loop of its own (a menu, a box) stops the lock's loop until it returns, never the timer.
constexpr UINT kUpkeepMs = 100;

bool ForegroundIsOurs()
{
    DWORD process = 0;
    GetWindowThreadProcessId(GetForegroundWindow(), &process);
    return process == GetCurrentProcessId();
}

void KeepCovering(LockScreen& form, bool fromTimer)
{
    for (const char* className : {kTaskbarClass, kDesktopClass, kSecondaryTaskbarClass})
        HideAllIfVisible(className);
    if (!form.CoversScreen())
        form.CoverScreen();
    // Inside a modal loop a window of ours may rightly have the foreground (a box the lock
    // opened); another program's never.
    if (GetForegroundWindow() != form.Handle() && !(fromTimer && ForegroundIsOurs()))
        form.KeepInFront();
}

void CALLBACK Upkeep(HWND, UINT, UINT_PTR, DWORD)
{
    if (running && running->form && running->form->Result() == LockResult::None) {
        // Nothing may leave a timer procedure; the loop's own pass reports what fails.
        try {
            KeepCovering(*running->form, true);
        } catch (...) {
        }
    }
}

// Ends the lock with its screen, whichever way the loop was left: the desktop back if
// unlocked, the screen hidden, its scroll stopped, the screen-saver flag off, then the
// screen destroyed. It keeps the flag's earlier state the system handed back.
struct EndLock {
    BOOL screenSaverWas = FALSE;

    void operator()(LockScreen* form)
    {
        if (form->Result() == LockResult::Unlocked) {
            for (const char* className : {kDesktopClass, kTaskbarClass, kSecondaryTaskbarClass})
                ShowAllFound(className);
        }
        form->Hide();
        form->scrollPanel->Stop();
        SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, FALSE, &screenSaverWas, 0);
        delete form;
    }
};

// Marks the lock as this program's own for as long as it runs, its mutex and screen included.
struct RunningMark {
    RunningLock lock;
    RunningMark() { running = &lock; }
    ~RunningMark() { running = nullptr; }
    RunningMark(const RunningMark&) = delete;
    RunningMark& operator=(const RunningMark&) = delete;
};

}  // namespace

void RunLockScreen(const LockRequest& request, const LockState& state, const LockLoopOptions& loop)
{
    if (running)
        return;
    const RunningMark mark;
    // Created for the screen-saver program to see; whoever else holds the name, we lock. Made
    // before the lock screen, closed after it.
    const platform::OwnedHandle mutex(CreateMutexA(nullptr, FALSE, kLockMutexName));

    ui::Application& application = loop.application ? *loop.application : ui::App();
    std::unique_ptr<LockScreen, EndLock> form(new LockScreen(state, application));
    running->form = form.get();
    if (request.picture)
        form->pictureImage->SetPicture(*request.picture);
    form->profileLabel->SetText(form->profileLabel->Text() + request.profileName);
    LockScreenLogic& logic = form->Logic();
    logic.password = request.password;
    if (!request.shutdownAllowed) {
        form->shutDownButton->SetEnabled(false);
        logic.shutdownAllowed = false;
    }
    logic.powerSaveTicks = PowerSaveTicksFor(request.timeOut);
    logic.powerMode = request.powerMode;
    logic.idleTicks = 0;
    form->scrollPanel->SetLines(request.scrollLines);
    logic.logProc = request.logProc;
    logic.passwordAccepted = loop.passwordAccepted;

    form->scrollPanel->Start();
    SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, TRUE, &form.get_deleter().screenSaverWas, 0);
    form->Show();
    form->SetResult(LockResult::None);
    // Declared after the lock's end, so both go before it: no key held, no upkeep, once it is over.
    const KeyGuard keys;
    struct UpkeepTimer {
        UINT_PTR id = SetTimer(nullptr, 0, kUpkeepMs, Upkeep);
        ~UpkeepTimer() { KillTimer(nullptr, id); }
    } upkeep;

    while (form->Result() == LockResult::None) {
        // An error never unlocks: it is reported and the next pass comes.
        try {
            application.ProcessMessages();
            if (form->Result() != LockResult::None)
                break;
            KeepCovering(*form, false);
            form->LockStep();
        } catch (const std::exception& e) {
            application.HandleException(e);
        }
        if (loop.waitForInput && form->Result() == LockResult::None)
            MsgWaitForMultipleObjectsEx(0, nullptr, loop.maxWaitMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

bool LockRunning() { return running != nullptr; }

void EndRunningLock()
{
    if (running && running->form)
        running->form->SetResult(LockResult::ApplicationEnding);
}

void ShowShutdownFailed()
{
    if (!running || !running->form || running->shutdownFailed)
        return;
    LockScreen& form = *running->form;
    // Beside the buttons, in the prompt's font, red on the lock's black.
    ui::Label& line = form.Add<ui::Label>(kShutdownFailedText);
    line.SetFont(form.promptLabel->GetFont());
    line.SetFontColor(RGB(255, 0, 0));
    line.SetColor(RGB(0, 0, 0));
    const RECT button = form.shutDownButton->BoundsRect();
    line.SetPosition(button.right + form.baseX * 2, button.top + (button.bottom - button.top - line.Height()) / 2);
    running->shutdownFailed = &line;
}

}  // namespace lock
