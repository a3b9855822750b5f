#include "platform/win32/ui/window.h"

#include <exception>
#include <stdexcept>

#include "platform/win32/ui/application.h"
#include "platform/win32/ui/live_objects.h"

namespace ui {

Window::~Window() { Destroy(); }

void Window::Destroy()
{
    if (handle_)
        DestroyWindow(handle_);  // WM_NCDESTROY clears handle_
}

Window* Window::FromHandle(HWND window)
{
    if (!window || GetWindowLongPtrA(window, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(&Window::WndProc))
        return nullptr;
    return reinterpret_cast<Window*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

void Window::Create(const char* className, DWORD exStyle, DWORD style, const std::string& text, HWND parent)
{
    RegisteredClass(className, &Window::WndProc, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    CreateWindowExA(exStyle, className, text.c_str(), style, 0, 0, 0, 0, parent, nullptr,
                    GetModuleHandleA(nullptr), this);
    if (!handle_)
        throw std::runtime_error("Error creating window");
}

LRESULT Window::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(handle_, message, wParam, lParam);
}

LRESULT CALLBACK Window::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* self;
    if (message == WM_NCCREATE) {
        self = static_cast<Window*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        self->handle_ = window;
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        live::CountWindow(+1);
    } else {
        self = reinterpret_cast<Window*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    }
    if (!self)
        return DefWindowProcA(window, message, wParam, lParam);

    LRESULT result = 0;
    // An exception must not unwind through the system's frames: it ends here, reported.
    try {
        result = self->HandleMessage(message, wParam, lParam);
    } catch (const std::exception& e) {
        App().HandleException(e);
    }
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        self->handle_ = nullptr;
        live::CountWindow(-1);
    }
    return result;
}

const char* RegisteredClass(const char* name, WNDPROC windowProc, HBRUSH background)
{
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSEXA wc{};
    if (!GetClassInfoExA(instance, name, &wc)) {
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = windowProc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
        wc.hbrBackground = background;
        wc.lpszClassName = name;
        RegisterClassExA(&wc);
    }
    return name;
}

}  // namespace ui
