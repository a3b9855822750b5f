#include "lock/lock_driver.h"

#include <windows.h>

#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "common/names.h"
#include "lock/key_guard.h"
#include "lock/lock_screen.h"
#include "platform/win32/handles.h"
#include "platform/win32/ui/timer.h"
#include "platform/win32/wide_text.h"

namespace lock {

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
    return FindWindowExW(nullptr, after, platform::Wide(className).c_str(), nullptr);
}

// Another program's window is shown or hidden without waiting for its thread: ShowWindow would
// wait for an answer, and a window of a taskbar's class that never answers, which any program
// can make, would hold the lock up.
void ShowAllFound(const char* className)
{
    for (HWND w = NextOfClass(className, nullptr); w; w = NextOfClass(className, w))
        ShowWindowAsync(w, SW_SHOWNORMAL);
}

// The taskbars and the desktop window, found anew only when a window was created or once a
// second, so that a pass costs one call for each of them.
std::vector<HWND> ShellWindowsNow()
{
    std::vector<HWND> found;
    for (const char* className : {kTaskbarClass, kDesktopClass, kSecondaryTaskbarClass}) {
        for (HWND w = NextOfClass(className, nullptr); w; w = NextOfClass(className, w))
            found.push_back(w);
    }
    return found;
}

// The lock this program runs, if any; what ends it from outside its loop goes through here.
struct RunningLock {
    LockScreen* form = nullptr;
    ui::Label* shutdownFailed = nullptr;
    std::vector<HWND> shell;
    bool shellStale = true;
    bool fullCheckDue = true;
    bool outOfFront = true;
    // A timer ticked or an event came since the last pass: the loop's next wake-up makes one.
    // Other wake-ups (the scroll's steps, the mouse) make none unless the screen is disturbed.
    bool passDue = true;
    // Passes of the driver's loop, and their count at each timer's last tick: unchanged
    // between two ticks, the loop is held up in a modal loop and the timer does the pass.
    unsigned passes = 0;
    unsigned passesAtWatch = 0;
    unsigned passesAtSecond = 0;
};
RunningLock* running = nullptr;

// The screen built ahead for the next lock, and for which lock.
struct PreparedScreen {
    std::unique_ptr<LockScreen> screen;
    const LockState* state = nullptr;
    ui::Application* application = nullptr;
} prepared;

// Other programs' windows: under Wine no event says that one was shown without being
// activated, or raised (see the design notes), so they are looked at this often. A window
// that takes the foreground wakes the loop at once through the lock screen's deactivation.
// Each tick wakes the driver's loop: the period is what an idle lock costs under Wine.
constexpr UINT kWatchMs = 100;
// The once-a-second work: the full check of the lock screen, the displays, the shell windows
// found anew, the wait's countdown.
constexpr UINT kSecondMs = 1000;

bool OfThisProcess(HWND window)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return process == GetCurrentProcessId();
}

// Who makes a pass: the driver's loop, or a timer while the loop is held up.
enum class PassMaker { Loop, Timer };

// One pass: the taskbars hidden, the lock screen covering and in front. Idle, it costs a
// call for each shell window and one for the window above the lock screen; the screen's own
// state and the foreground are asked only when the screen heard of a change, a foreign
// window lies above it, it is not in front yet or the second is due.
void KeepCovering(RunningLock& lock, PassMaker maker)
{
    LockScreen& form = *lock.form;
    lock.passDue = false;
    if (lock.shellStale) {
        lock.shell = ShellWindowsNow();
        lock.shellStale = false;
    }
    for (HWND w : lock.shell) {
        if (IsWindowVisible(w))
            ShowWindowAsync(w, SW_HIDE);
    }
    const bool disturbed = form.TakeDisturbed();
    const bool due = lock.fullCheckDue;
    lock.fullCheckDue = false;
    if ((disturbed || due || !form.NothingForeignAbove()) && !form.CoversScreen())
        form.CoverScreen();
    // The foreground is lost with a WM_ACTIVATE to the lock screen, which disturbs it; until
    // it is back, every pass asks. Inside a modal loop a window of ours may rightly have it
    // (a box the lock opened); another program's never.
    if (disturbed || due || lock.outOfFront) {
        HWND foreground = GetForegroundWindow();
        lock.outOfFront = foreground != form.Handle();
        if (lock.outOfFront && !(maker == PassMaker::Timer && OfThisProcess(foreground)))
            form.KeepInFront();
    }
}

bool LockHeld() { return running && running->form && running->form->Result() == LockResult::None; }

// A timer's pass, made by the timer itself only when the driver's loop made none since the
// timer's last tick (the loop is held up in a modal loop). Nothing may leave a timer procedure;
// the loop's own pass reports what fails.
void PassIfLoopHeldUp(unsigned& passesAtLastTick)
{
    running->passDue = true;
    if (running->passes == passesAtLastTick) {
        try {
            KeepCovering(*running, PassMaker::Timer);
        } catch (...) {
        }
    }
    passesAtLastTick = running->passes;
}

void WatchTick()
{
    if (LockHeld())
        PassIfLoopHeldUp(running->passesAtWatch);
}

void SecondTick()
{
    if (!LockHeld())
        return;
    running->fullCheckDue = true;
    running->shellStale = true;
    PassIfLoopHeldUp(running->passesAtSecond);
}

// A window created anywhere may be a new taskbar; on Windows a window shown, moved, raised
// or given the foreground wakes the loop at once as well (Wine sends only the creation).
void CALLBACK WindowEvent(HWINEVENTHOOK, DWORD event, HWND, LONG object, LONG, DWORD, DWORD)
{
    if (!running || object != OBJID_WINDOW)
        return;
    if (event == EVENT_OBJECT_CREATE || event == EVENT_OBJECT_DESTROY)
        running->shellStale = true;
    running->passDue = true;
}

// The events of every process's windows from first to last, while the hook lives.
platform::OwnedWinEventHook HookWindowEvents(DWORD first, DWORD last)
{
    return platform::OwnedWinEventHook(SetWinEventHook(first, last, nullptr, WindowEvent, 0, 0, WINEVENT_OUTOFCONTEXT));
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
        form->SetHeld(false);
        form->Hide();
        form->scrollPanel->Stop();
        SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, FALSE, &screenSaverWas, 0);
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
    const platform::OwnedHandle mutex(CreateMutexW(nullptr, FALSE, platform::Wide(names::kLockMutex).c_str()));

    ui::Application& application = loop.application ? *loop.application : ui::App();
    std::unique_ptr<LockScreen> screen;
    if (prepared.screen && prepared.state == &state && prepared.application == &application) {
        screen = std::move(prepared.screen);
        screen->SetShowable(true);
        // Built for the displays of that moment: nine controls moved again cost a few ms.
        screen->LayOutIfDisplaysChanged();
    } else {
        screen = std::make_unique<LockScreen>(state, application);
    }
    std::unique_ptr<LockScreen, EndLock> form(screen.release());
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
    logic.writeLog = request.writeLog;
    logic.passwordAccepted = loop.passwordAccepted;
    form->SetServiceCheck(request.checkWithService);
    logic.grantMoreTime = request.grantMoreTime;

    form->scrollPanel->Start();
    SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, TRUE, &form.get_deleter().screenSaverWas, 0);
    form->Show();
    form->SetHeld(true);
    form->SetResult(LockResult::None);
    // Declared after the lock's end, so both go before it: no key held, no upkeep, once it is over.
    const KeyGuard keys;
    // A window procedure that enters a modal loop of its own (a menu, a box) stops the lock's
    // loop until it returns, never the thread's timers.
    ui::Timer watch(kWatchMs);
    watch.OnTick = WatchTick;
    watch.Start();
    ui::Timer second(kSecondMs);
    second.OnTick = SecondTick;
    second.Start();
    const auto systemEvents = HookWindowEvents(EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND);
    const auto objectEvents = HookWindowEvents(EVENT_OBJECT_CREATE, EVENT_OBJECT_REORDER);
    const auto locationEvents = HookWindowEvents(EVENT_OBJECT_LOCATIONCHANGE, EVENT_OBJECT_LOCATIONCHANGE);
    // The taskbars hidden and the screen in front before any message is handled: the first
    // messages paint the screen and its controls, which takes tens of ms under Wine.
    try {
        KeepCovering(*running, PassMaker::Loop);
    } catch (const std::exception& e) {
        application.HandleException(e);
    }

    while (form->Result() == LockResult::None) {
        // An error never unlocks: it is reported and the next pass comes.
        try {
            ++running->passes;
            application.PumpMessages();
            if (form->Result() != LockResult::None)
                break;
            if (running->passDue || form->Disturbed())
                KeepCovering(*running, PassMaker::Loop);
            form->LockStep();
        } catch (const std::exception& e) {
            application.HandleException(e);
        }
        if (loop.waitForInput && form->Result() == LockResult::None)
            MsgWaitForMultipleObjectsEx(0, nullptr, loop.maxWaitMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

void PrepareLockScreen(const LockState& state, ui::Application& application)
{
    // While a lock runs, its own screen is the one: the next is built after it.
    if (prepared.screen || running)
        return;
    prepared.screen = std::make_unique<LockScreen>(state, application);
    prepared.screen->SetShowable(false);
    prepared.state = &state;
    prepared.application = &application;
}

void DiscardPreparedLockScreen() { prepared.screen.reset(); }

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
