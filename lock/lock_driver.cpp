#include "lock/lock_driver.h"

#include <windows.h>

#include <exception>
#include <memory>

#include "lock/lock_screen.h"

namespace lock {

const char kLockMutexName[] = "Vdxmu02";

namespace {

const char kTaskbarClass[] = "Shell_TrayWnd";
const char kDesktopClass[] = "Progman";

void HideIfVisible(const char* className)
{
    HWND window = FindWindowA(className, nullptr);
    if (window && IsWindowVisible(window))
        ShowWindow(window, SW_HIDE);
}

void ShowIfFound(const char* className)
{
    if (HWND window = FindWindowA(className, nullptr))
        ShowWindow(window, SW_SHOWNORMAL);
}

// The end of a lock, whichever way the loop was left.
class LockEnd {
public:
    LockEnd(HANDLE mutex, std::unique_ptr<LockScreen>& form, BOOL& screenSaverWas)
        : mutex_(mutex), form_(form), screenSaverWas_(screenSaverWas)
    {
    }
    ~LockEnd()
    {
        if (form_) {
            if (form_->Result() == LockResult::Unlocked) {
                ShowIfFound(kDesktopClass);
                ShowIfFound(kTaskbarClass);
            }
            form_->Hide();
            form_->scrollPanel->Stop();
        }
        SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, FALSE, &screenSaverWas_, 0);
        form_.reset();
        if (mutex_)
            CloseHandle(mutex_);
    }
    LockEnd(const LockEnd&) = delete;
    LockEnd& operator=(const LockEnd&) = delete;

private:
    HANDLE mutex_;
    std::unique_ptr<LockScreen>& form_;
    BOOL& screenSaverWas_;
};

}  // namespace

void RunLockScreen(const LockRequest& request, const LockState& state, const LockLoopOptions& loop)
{
    SetLastError(ERROR_SUCCESS);
    HANDLE mutex = CreateMutexA(nullptr, FALSE, kLockMutexName);
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        if (mutex)
            CloseHandle(mutex);
        return;
    }

    ui::Application& application = loop.application ? *loop.application : ui::App();
    std::unique_ptr<LockScreen> form;
    BOOL screenSaverWas = FALSE;
    LockEnd end(mutex, form, screenSaverWas);

    form = std::make_unique<LockScreen>(state, application);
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

    form->scrollPanel->Start();
    SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, TRUE, &screenSaverWas, 0);
    form->Show();
    form->SetResult(LockResult::None);

    while (form->Result() == LockResult::None) {
        // An error never unlocks: it is reported and the next pass comes.
        try {
            HideIfVisible(kTaskbarClass);
            HideIfVisible(kDesktopClass);
            application.ProcessMessages();
            if (application.Terminated())
                form->SetResult(LockResult::ApplicationEnding);
            if (!form->CoversScreen())
                form->CoverScreen();
            if (GetForegroundWindow() != form->Handle())
                form->KeepInFront();
            form->LockStep();
        } catch (const std::exception& e) {
            application.HandleException(e);
        }
        if (loop.waitForInput && form->Result() == LockResult::None)
            MsgWaitForMultipleObjectsEx(0, nullptr, loop.maxWaitMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

}  // namespace lock
