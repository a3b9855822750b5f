// The application object: title, the message loop and the pump of pending messages, the quit
// request and its WM_QUIT, the hidden top-level window that owns the forms, and the
// application-modal message boxes and error report.
#pragma once

#include <windows.h>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class Form;

class Application {
public:
    // The message box the application shows: MessageBoxW's arguments in UTF-8, its result.
    using MessageBoxFunction =
        std::function<int(HWND owner, const std::string& text, const std::string& caption, UINT flags)>;

    Application();
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The title defaults to the program file's name without its extension.
    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& title);

    // The hidden top-level window that owns the forms, made on first use.
    HWND Handle();
    // Restores the application's window when it is minimized.
    void Restore();

    // The application's icon, which the forms it owns show; the system's application icon
    // unless set. The icon is not owned.
    HICON Icon() const { return icon_; }
    void SetIcon(HICON icon);

    // Closing the main form quits the application.
    Form* MainForm() const { return mainForm_; }
    void SetMainForm(Form* form) { mainForm_ = form; }

    // Quit posts WM_QUIT; QuitReceived turns true when a loop of this object takes it.
    // A WM_QUIT that Quit did not post (another program can post one to any thread) is
    // dropped.
    void Quit();
    bool QuitReceived() const { return quitReceived_; }
    // Quit was called, whether or not a loop has taken its WM_QUIT yet.
    bool QuitRequested() const { return quitRequested_; }

    // Handles every message already waiting, then returns.
    void PumpMessages();
    // Handles one message, waiting for one when none is pending.
    void HandleMessage();
    // The program's message loop: until QuitReceived.
    void Run();

    // Application-modal: owned by the active window (else the application's window), the
    // thread's other windows disabled while it shows. The flags' mode is MB_APPLMODAL.
    int MessageBox(const std::string& text, const std::string& caption, UINT flags);
    // The error report: the exception's text under the title, with the error icon.
    void HandleException(const std::exception& e);

    // The seam tests watch message boxes through; the default is MessageBoxW. Returns the
    // function it replaces.
    MessageBoxFunction SetMessageBoxFunction(MessageBoxFunction function);

private:
    class OwnerWindow;

    static BOOL CALLBACK ShowIconOnWindow(HWND window, LPARAM application);
    void ProcessMessage(MSG& message);

    std::string title_;
    bool quitReceived_ = false;
    bool quitRequested_ = false;
    std::unique_ptr<OwnerWindow> window_;
    HICON icon_;
    Form* mainForm_ = nullptr;
    MessageBoxFunction messageBox_;
};

// The process-wide application.
Application& App();

// Disables the calling thread's visible, enabled top-level windows (all but one) for a modal
// window's lifetime, and enables them again when it ends.
class DisabledTaskWindows {
public:
    explicit DisabledTaskWindows(HWND except);
    ~DisabledTaskWindows();
    DisabledTaskWindows(const DisabledTaskWindows&) = delete;
    DisabledTaskWindows& operator=(const DisabledTaskWindows&) = delete;

private:
    static BOOL CALLBACK Disable(HWND window, LPARAM self);

    HWND except_;
    std::vector<HWND> windows_;
};

}  // namespace ui
