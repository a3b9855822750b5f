/*
 * Finds the DPI to lay a window out for, asking the window itself where the system can and the
 * screen otherwise.
 */
#include "platform/win32/ui/dpi.h"

#include "platform/win32/handles.h"

namespace ui {

int WindowDpi(HWND window)
{
    // Looked up, not imported: Windows 7 and 8 lack it.
    using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
    // Static, so the lookup runs once.
    static const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (getDpiForWindow && window) {
        // A result of 0 falls through to the screen's value.
        if (const UINT dpi = getDpiForWindow(window))
            return static_cast<int>(dpi);
    }
    const platform::WindowDc screen(nullptr);
    const int dpi = GetDeviceCaps(screen.Get(), LOGPIXELSY);
    return dpi > 0 ? dpi : kBaseDpi;
}

}  // namespace ui
