/*
 * Runs the message loop and provides what the forms share: the owner window, the icon, message
 * boxes and the error report. Run, HandleMessage and PumpMessages pass their messages through
 * ProcessMessage, so a nested loop treats dialog keys and quitting like the main one. Quit raises
 * quitRequested_ and posts WM_QUIT; quitReceived_ follows when a loop takes that message. Queue,
 * icons and disabled windows are those of the calling thread, so calls belong on the thread that
 * runs the forms.
 */
#include "platform/win32/ui/application.h"

#include <commctrl.h>

#include "common/names.h"
#include "platform/win32/shell_win32.h"
#include "platform/win32/ui/window.h"
#include "platform/win32/wide_text.h"

namespace ui {

namespace {


// The common controls the toolkit uses, registered once per process.
void InitCommonControlClasses()
{
    static const bool done = [] {
        INITCOMMONCONTROLSEX classes{sizeof classes, ICC_DATE_CLASSES | ICC_HOTKEY_CLASS | ICC_TAB_CLASSES |
                                                         ICC_BAR_CLASSES | ICC_UPDOWN_CLASS};
        return InitCommonControlsEx(&classes) != FALSE;
    }();
    (void)done;
}

std::string ProgramName()
{
    std::string name = platform::ProgramFileName();
    // "C:\Tools\demo.v2.exe" becomes "demo.v2.exe" and then "demo.v2". Without a separator, npos +
    // 1 is 0 and nothing is erased.
    name.erase(0, name.find_last_of("\\/:") + 1);
    const auto dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

int SystemMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT flags)
{
    return MessageBoxW(owner, platform::Wide(text).c_str(), platform::Wide(caption).c_str(), flags);
}

void ReportToApplication(const std::exception& e) { App().HandleException(e); }

}  // namespace

// Never shown: it owns the forms, so they stay off the taskbar's own entries.
class Application::OwnerWindow : public Window {
public:
    explicit OwnerWindow(const std::string& title)
    {
        WindowArgs args;
        args.className = names::kApplicationClass;
        args.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
        args.text = title;
        args.background = nullptr;
        Create(args);
    }

protected:
    // It owns every form: closed, it would take them all with it. Only the system commands
    // the program posts to it itself (screen saver, monitor power) are carried out.
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_CLOSE)
            return 0;
        if (message == WM_SYSCOMMAND) {
            // The system uses the low four bits itself: 0xF012 has to compare as 0xF010.
            const WPARAM command = wParam & 0xFFF0;
            if (command != SC_SCREENSAVE && command != SC_MONITORPOWER)
                return 0;
        }
        return Window::HandleMessage(message, wParam, lParam);
    }
};

Application::Application()
    : title_(ProgramName()), icon_(LoadIconW(nullptr, IDI_APPLICATION)), messageBox_(SystemMessageBox)
{
    InitCommonControlClasses();
    Window::SetExceptionReport(&ReportToApplication);
}

// Defined here, where OwnerWindow is complete, because destroying the unique_ptr needs its full
// type.
Application::~Application() = default;

void Application::SetTitle(const std::string& title)
{
    title_ = title;
    if (window_)
        SetWindowTextW(window_->Handle(), platform::Wide(title_).c_str());
}

HWND Application::Handle()
{
    if (!window_) {
        window_ = std::make_unique<OwnerWindow>(title_);
        SendMessageW(window_->Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
        SendMessageW(window_->Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
    }
    return window_->Handle();
}

void Application::Restore()
{
    if (window_ && IsIconic(window_->Handle()))
        ShowWindow(window_->Handle(), SW_RESTORE);
}

void Application::SetIcon(HICON icon)
{
    icon_ = icon;
    if (!window_)
        return;
    SendMessageW(window_->Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
    SendMessageW(window_->Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
    EnumThreadWindows(GetCurrentThreadId(), &Application::ShowIconOnWindow, reinterpret_cast<LPARAM>(this));
}

BOOL CALLBACK Application::ShowIconOnWindow(HWND window, LPARAM application)
{
    if (Window* shown = Window::FromHandle(window))
        shown->ApplicationIconChanged(*reinterpret_cast<const Application*>(application));
    return TRUE;
}

void Application::Quit()
{
    // Set before posting, so ProcessMessage can tell this WM_QUIT from a foreign one.
    quitRequested_ = true;
    PostQuitMessage(0);
}

void Application::ProcessMessage(MSG& message)
{
    if (message.message == WM_QUIT) {
        if (quitRequested_)
            quitReceived_ = true;
        return;
    }
    if (message.hwnd) {
        HWND root = GetAncestor(message.hwnd, GA_ROOT);
        if (Window* window = Window::FromHandle(root)) {
            // True means the message is used up. As a preview can destroy the window, the pointer
            // is compared with FromHandle before TakesDialogKeys is called on it; the order of the
            // tests below matters.
            if (window->PreviewMessage(message))
                return;
            // Keys inside a form go through the dialog manager: Tab, Enter for the default
            // button, Esc for the cancel button. The preview may have closed the form.
            if (message.message >= WM_KEYFIRST && message.message <= WM_KEYLAST && Window::FromHandle(root) == window &&
                window->TakesDialogKeys() && IsDialogMessageW(root, &message))
                return;
        }
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

void Application::PumpMessages()
{
    MSG message;
    // PeekMessageW returns TRUE for WM_QUIT as well, so the loop goes on past it; the flag it
    // leaves ends Run later.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        ProcessMessage(message);
}

void Application::HandleMessage()
{
    MSG message;
    // With an empty queue this call only waits; the message that arrives is taken by the next
    // call, so callers use it in a loop and can test their condition in between.
    if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        ProcessMessage(message);
    else
        WaitMessage();
}

void Application::Run()
{
    // Nothing resets quitReceived_, so a Run after the quit returns at once.
    while (!quitReceived_)
        HandleMessage();
}

int Application::MessageBox(const std::string& text, const std::string& caption, UINT flags)
{
    HWND owner = GetActiveWindow();
    if (!owner)
        owner = Handle();
    // Lives until the box has returned. The owner is left out because MessageBoxW disables and
    // enables it itself.
    DisabledTaskWindows disabled(owner);
    // MB_TASKMODAL | MB_ICONERROR, 0x2010, loses its mode bits and becomes 0x10.
    return messageBox_(owner, text, caption, (flags & ~MB_MODEMASK) | MB_APPLMODAL);
}

void Application::HandleException(const std::exception& e) { MessageBox(e.what(), title_, MB_ICONERROR | MB_OK); }

Application::MessageBoxFunction Application::SetMessageBoxFunction(MessageBoxFunction function)
{
    // Handing back the old function lets a caller restore it later. An empty function must not be
    // set: the next MessageBox would throw std::bad_function_call.
    MessageBoxFunction previous = std::move(messageBox_);
    messageBox_ = std::move(function);
    return previous;
}

Application& App()
{
    static Application application;
    return application;
}

DisabledTaskWindows::DisabledTaskWindows(HWND except) : except_(except)
{
    EnumThreadWindows(GetCurrentThreadId(), &DisabledTaskWindows::Disable, reinterpret_cast<LPARAM>(this));
}

BOOL CALLBACK DisabledTaskWindows::Disable(HWND window, LPARAM self)
{
    auto* list = reinterpret_cast<DisabledTaskWindows*>(self);
    // Only windows found enabled are noted. With nested guards the inner one finds the outer one's
    // windows disabled, notes none of them, and so leaves them disabled when it ends.
    if (window != list->except_ && IsWindowVisible(window) && IsWindowEnabled(window)) {
        list->windows_.push_back(window);
        EnableWindow(window, FALSE);
    }
    return TRUE;
}

DisabledTaskWindows::~DisabledTaskWindows()
{
    for (HWND window : windows_)
        if (IsWindow(window))
            EnableWindow(window, TRUE);
}

}  // namespace ui
