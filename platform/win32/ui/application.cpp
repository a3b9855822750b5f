#include "platform/win32/ui/application.h"

#include "platform/win32/ui/form.h"
#include "platform/win32/ui/window.h"

namespace ui {

namespace {

const char kApplicationClass[] = "VardexApplication";

LRESULT CALLBACK ApplicationWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

std::string ProgramName()
{
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string name = path;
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

Application::Application() : title_(ProgramName()), messageBox_(SystemMessageBox) {}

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
        handle_ = CreateWindowExA(0, RegisteredClass(kApplicationClass, ApplicationWndProc), title_.c_str(),
                                  WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 0, 0, nullptr,
                                  nullptr, GetModuleHandleA(nullptr), nullptr);
    }
    return handle_;
}

void Application::Terminate() { PostQuitMessage(0); }

void Application::ProcessMessage(MSG& message)
{
    if (message.message == WM_QUIT) {
        terminated_ = true;
        return;
    }
    if (message.hwnd) {
        HWND root = GetAncestor(message.hwnd, GA_ROOT);
        if (Form* form = dynamic_cast<Form*>(Window::FromHandle(root))) {
            form->PreviewMessage(message);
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
