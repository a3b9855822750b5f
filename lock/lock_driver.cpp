#include "lock/lock_driver.h"

#include <windows.h>

#include <exception>
#include <memory>

#include "lock/lock_screen.h"
#include "platform/win32/handles.h"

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

// Ends the lock with its screen, whichever way the loop was left: the desktop back if
// unlocked, the screen hidden, its scroll stopped, the screen-saver flag off, then the
// screen destroyed. It keeps the flag's earlier state the system handed back.
struct EndLock {
    BOOL screenSaverWas = FALSE;

    void operator()(LockScreen* form)
    {
        if (form->ModalResult() == ui::mrOk) {
            ShowIfFound(kDesktopClass);
            ShowIfFound(kTaskbarClass);
        }
        form->Hide();
        form->scrollPanel->Stop();
        SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, FALSE, &screenSaverWas, 0);
        delete form;
    }
};

}  // namespace

void RunLockScreen(const ui::Bitmap& picture, const std::string& profileName, const std::string& password,
                   bool shutdownAllowed, const std::vector<std::string>& scrollLines, std::uint32_t timeOut,
                   std::int32_t powerMode, const LogProc& logProc, const LockLoopOptions& loop)
{
    // Made before the lock screen, closed after it.
    SetLastError(ERROR_SUCCESS);
    const platform::OwnedHandle mutex(CreateMutexA(nullptr, FALSE, kLockMutexName));
    if (GetLastError() == ERROR_ALREADY_EXISTS)
        return;

    ui::Application& application = loop.application ? *loop.application : ui::App();
    std::unique_ptr<LockScreen, EndLock> form(new LockScreen(application));
    form->pictureImage->SetPicture(picture);
    form->profileLabel->SetText(form->profileLabel->Text() + profileName);
    LockScreenLogic& logic = form->Logic();
    logic.password = password;
    if (!shutdownAllowed) {
        form->shutDownButton->SetEnabled(false);
        logic.shutdownAllowed = false;
    }
    logic.powerSaveTicks = PowerSaveTicksFor(timeOut);
    logic.powerMode = powerMode;
    logic.idleTicks = 0;
    form->scrollPanel->SetLines(scrollLines);
    logic.logProc = logProc;

    form->scrollPanel->Start();
    SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, TRUE, &form.get_deleter().screenSaverWas, 0);
    form->Show();
    form->SetModalResult(ui::mrNone);

    while (form->ModalResult() == ui::mrNone) {
        // An error never unlocks: it is reported and the next pass comes.
        try {
            HideIfVisible(kTaskbarClass);
            HideIfVisible(kDesktopClass);
            application.ProcessMessages();
            if (application.Terminated())
                form->SetModalResult(2);
            if (!form->CoversScreen())
                form->CoverScreen();
            if (GetForegroundWindow() != form->Handle())
                form->KeepInFront();
            form->LockStep();
        } catch (const std::exception& e) {
            application.HandleException(e);
        }
        if (loop.waitForInput && form->ModalResult() == ui::mrNone)
            MsgWaitForMultipleObjectsEx(0, nullptr, loop.maxWaitMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

}  // namespace lock
