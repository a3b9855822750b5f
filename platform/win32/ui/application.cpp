#include "platform/win32/ui/application.h"

#include <commctrl.h>

#include "platform/win32/shell_win32.h"
#include "platform/win32/ui/form.h"
#include "platform/win32/ui/window.h"

namespace ui {

namespace {

const char kApplicationClass[] = "VardexApplication";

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
    name.erase(0, name.find_last_of("\\/:") + 1);
    const auto dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

int SystemMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT flags)
{
    return MessageBoxA(owner, text.c_str(), caption.c_str(), flags);
}

}  // namespace

Application::Application()
    : title_(ProgramName()),
      icon_(LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION))),
      messageBox_(SystemMessageBox)
{
    InitCommonControlClasses();
}

Application::~Application()
{
    if (handle_)
        DestroyWindow(handle_);
}

void Application::SetTitle(const std::string& title)
{
    title_ = title;
    if (handle_)
        SetWindowTextA(handle_, title_.c_str());
}

HWND Application::Handle()
{
    if (!handle_) {
        // Never shown: it owns the forms, so they stay off the taskbar's own entries.
        CreateWindowExA(0, RegisteredClass(kApplicationClass, &Application::WindowProc), title_.c_str(),
                        WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 0, 0, nullptr, nullptr,
                        GetModuleHandleA(nullptr), this);
        SendMessageA(handle_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
        SendMessageA(handle_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
    }
    return handle_;
}

LRESULT CALLBACK Application::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* self = static_cast<Application*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        self->handle_ = window;
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<Application*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (message == WM_NCDESTROY && self) {
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        self->handle_ = nullptr;
    }
    // It owns every form: closed, it would take them all with it. Only the system commands
    // the program posts to it itself (screen saver, monitor power) are carried out.
    if (message == WM_CLOSE)
        return 0;
    if (message == WM_SYSCOMMAND) {
        const WPARAM command = wParam & 0xFFF0;
        if (command != SC_SCREENSAVE && command != SC_MONITORPOWER)
            return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void Application::Restore()
{
    if (handle_ && IsIconic(handle_))
        ShowWindow(handle_, SW_RESTORE);
}

void Application::SetIcon(HICON icon)
{
    icon_ = icon;
    if (!handle_)
        return;
    SendMessageA(handle_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
    SendMessageA(handle_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
    EnumThreadWindows(GetCurrentThreadId(), &Application::ShowIconOnForm, reinterpret_cast<LPARAM>(this));
}

BOOL CALLBACK Application::ShowIconOnForm(HWND window, LPARAM application)
{
    auto* app = reinterpret_cast<Application*>(application);
    if (auto* form = dynamic_cast<Form*>(Window::FromHandle(window)); form && &form->GetApplication() == app)
        form->ShowApplicationIcon();
    return TRUE;
}

void Application::Terminate()
{
    quitRequested_ = true;
    PostQuitMessage(0);
}

void Application::ProcessMessage(MSG& message)
{
    if (message.message == WM_QUIT) {
        if (quitRequested_)
            terminated_ = true;
        return;
    }
    if (message.hwnd) {
        HWND root = GetAncestor(message.hwnd, GA_ROOT);
        if (Form* form = dynamic_cast<Form*>(Window::FromHandle(root))) {
            if (form->PreviewMessage(message))
                return;
            // Keys inside a form go through the dialog manager: Tab, Enter for the default
            // button, Esc for the cancel button. The preview may have closed the form.
            if (message.message >= WM_KEYFIRST && message.message <= WM_KEYLAST &&
                Window::FromHandle(root) == form && IsDialogMessageA(root, &message))
                return;
        }
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
}

void Application::ProcessMessages()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        ProcessMessage(message);
}

void Application::HandleMessage()
{
    MSG message;
    if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        ProcessMessage(message);
    else
        WaitMessage();
}

void Application::Run()
{
    while (!terminated_)
        HandleMessage();
}

int Application::MessageBox(const std::string& text, const std::string& caption, UINT flags)
{
    HWND owner = GetActiveWindow();
    if (!owner)
        owner = Handle();
    DisabledTaskWindows disabled(owner);
    return messageBox_(owner, text, caption, (flags & ~MB_MODEMASK) | MB_APPLMODAL);
}

void Application::HandleException(const std::exception& e)
{
    MessageBox(e.what(), title_, MB_ICONERROR | MB_OK);
}

Application::MessageBoxFunction Application::SetMessageBoxFunction(MessageBoxFunction function)
{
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
