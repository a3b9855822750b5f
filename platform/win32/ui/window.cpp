/*
 * Binds C++ objects to windows. For a class of ours, Create passes the object to CreateWindowExW,
 * WndProc stores it in GWLP_USERDATA at WM_NCCREATE, and later messages find it there until
 * WM_NCDESTROY cuts the tie. A system class's window never passes through WndProc, so
 * CreateOfSystemClass and Destroy do the same bookkeeping by hand. On both paths handle_ and the
 * live count change together.
 */
#include "platform/win32/ui/window.h"

#include <stdexcept>

#include "platform/win32/ui/live_objects.h"
#include "platform/win32/wide_text.h"

namespace ui {

namespace {

Window::ExceptionReport exceptionReport = nullptr;

}  // namespace

// The derived part is already gone here, so messages sent during this destruction reach only
// Window::HandleMessage. A class that must see its own WM_DESTROY has to call Destroy earlier.
Window::~Window() { Destroy(); }

void Window::Destroy()
{
    if (!handle_)
        return;
    if (ours_) {
        DestroyWindow(handle_);  // WM_NCDESTROY clears handle_
        return;
    }
    // A system class's window ends unseen by us (perhaps already with its parent).
    if (IsWindow(handle_))
        DestroyWindow(handle_);
    handle_ = nullptr;
    live::CountWindow(-1);
}

Window* Window::FromHandle(HWND window)
{
    // Other windows may keep anything in GWLP_USERDATA, so it is read as an object only when the
    // procedure is ours. A window whose procedure was replaced gives null too.
    if (!window || GetWindowLongPtrW(window, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(&Window::WndProc))
        return nullptr;
    return reinterpret_cast<Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void Window::SetExceptionReport(ExceptionReport report) { exceptionReport = report; }

void Window::Create(const WindowArgs& args)
{
    ours_ = true;
    RegisteredClass(args.className, &Window::WndProc, args.background);
    CreateWindowExW(args.exStyle, platform::Wide(args.className).c_str(), platform::Wide(args.text).c_str(), args.style,
                    0, 0, 0, 0, args.parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(args.id)),
                    GetModuleHandleW(nullptr), this);
    // WndProc has set handle_ by now, so the call's result is not needed. If WM_CREATE refuses the
    // window, WM_NCDESTROY has cleared handle_ again.
    if (!handle_)
        throw std::runtime_error("Error creating window");
}

void Window::CreateOfSystemClass(const WindowArgs& args)
{
    ours_ = false;
    handle_ =
        CreateWindowExW(args.exStyle, platform::Wide(args.className).c_str(), platform::Wide(args.text).c_str(),
                        args.style, 0, 0, 0, 0, args.parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(args.id)),
                        GetModuleHandleW(nullptr), nullptr);
    if (handle_)
        live::CountWindow(+1);
}

LRESULT Window::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(handle_, message, wParam, lParam);
}

LRESULT CALLBACK Window::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* self;
    if (message == WM_NCCREATE) {
        self = static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        // Set before the handler runs, because HandleMessage passes handle_ to DefWindowProcW even
        // for this first message.
        self->handle_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        live::CountWindow(+1);
    } else {
        self = reinterpret_cast<Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    }
    // Some messages, such as WM_GETMINMAXINFO, can come before WM_NCCREATE, when no object is
    // bound yet.
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    // Only DestroyWindow on our own thread destroys a window of ours; the same messages sent
    // by another program would part the object from its window for good.
    if ((message == WM_DESTROY || message == WM_NCDESTROY) && InSendMessage())
        return 0;

    // Stays 0 when the handler throws: that refuses the window at WM_NCCREATE but lets creation go
    // on at WM_CREATE.
    LRESULT result = 0;
    try {
        result = self->HandleMessage(message, wParam, lParam);
    } catch (const std::exception& e) {
        if (exceptionReport)
            exceptionReport(e);
        else
            MessageBoxW(nullptr, platform::Wide(e.what()).c_str(), nullptr, MB_ICONERROR | MB_OK);
    }
    // Comes after the handler, which still needs handle_ for this last message.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        self->handle_ = nullptr;
        live::CountWindow(-1);
    }
    return result;
}

const char* RegisteredClass(const char* name, WNDPROC windowProc, HBRUSH background)
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    const std::wstring wideName = platform::Wide(name);
    WNDCLASSEXW wc{};
    // The first registration of a name wins; a later call with another procedure or background
    // changes nothing.
    if (!GetClassInfoExW(instance, wideName.c_str(), &wc)) {
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = windowProc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = background;
        wc.lpszClassName = wideName.c_str();
        RegisterClassExW(&wc);
    }
    return name;
}

}  // namespace ui
