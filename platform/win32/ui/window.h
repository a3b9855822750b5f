// The window base: one C++ object per window, and one window procedure that routes every
// message of a window of ours to its object's HandleMessage.
#pragma once

#include <windows.h>

#include <exception>
#include <string>

namespace ui {

class Application;

// What a window is made of.
struct WindowArgs {
    const char* className = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    std::string text;
    HWND parent = nullptr;
    int id = 0;  // a child window's control id
    // The background of a class of ours, registered with the window it is first made for.
    HBRUSH background = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
};

class Window {
public:
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    HWND Handle() const { return handle_; }
    // The object behind a window of ours, or null for any other window.
    static Window* FromHandle(HWND window);

    // Where an exception from a message handler is reported (it must not unwind through the
    // system's frames); the application sets it.
    using ExceptionReport = void (*)(const std::exception& e);
    static void SetExceptionReport(ExceptionReport report);

protected:
    Window() = default;

    // A window of a class of ours (registered once, with our window procedure), bound to this
    // object; throws when the system refuses it. The object must outlive the window or destroy
    // it (the destructor does).
    void Create(const WindowArgs& args);
    // A window of a system class, whose own procedure handles its messages; its parent hears
    // of them. Null when the system refuses it.
    void CreateOfSystemClass(const WindowArgs& args);
    void Destroy();

    // Each message of a window of ours; the default is DefWindowProcW.
    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

private:
    friend class Application;
    // The application's loop shows the window each message for it or its children first;
    // true when the window took it.
    virtual bool PreviewMessage(const MSG&) { return false; }
    // Keys inside the window go through the dialog manager: Tab, Enter, Esc.
    virtual bool TakesDialogKeys() const { return false; }
    // The application's icon changed.
    virtual void ApplicationIconChanged(const Application&) {}

    static LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND handle_ = nullptr;
    bool ours_ = false;
};

// Registers a window class of this program once, with the arrow cursor; returns its name.
const char* RegisteredClass(const char* name, WNDPROC windowProc, HBRUSH background = nullptr);

}  // namespace ui
