// The window base: one C++ object per window of a class we register, messages routed to
// the object's HandleMessage.
#pragma once

#include <windows.h>

#include <string>

namespace ui {

class Window {
public:
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    HWND Handle() const { return handle_; }
    // The object behind a window created through Create, or null for any other window.
    static Window* FromHandle(HWND window);

protected:
    Window() = default;

    // Registers className (once) with our window procedure and creates the window bound to
    // this object; the object must outlive the window or destroy it (the destructor does).
    void Create(const char* className, DWORD exStyle, DWORD style, const std::string& text, HWND parent);
    void Destroy();

    // Each message of the window; the default is DefWindowProcA.
    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

private:
    static LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND handle_ = nullptr;
};

// Registers a window class of this program once, with the arrow cursor; returns its name.
const char* RegisteredClass(const char* name, WNDPROC windowProc, HBRUSH background = nullptr);

}  // namespace ui
