/*
 * Shows a short text in a topmost pop-up at the bottom right of the work area until a timer fires
 * or it is clicked. Show makes a new window for each text, sizes it to the wrapped text while it
 * is still hidden, then displays it and starts the timer. Procedure paints from the window's own
 * text, so the object keeps no copy. The window's user data points back to the object, and window_
 * is cleared when the window goes, however it was destroyed.
 */
#include "platform/win32/ui/notice_window.h"

#include "common/names.h"
#include "platform/win32/ui/dpi.h"
#include "platform/win32/ui/graphics.h"
#include "platform/win32/wide_text.h"

namespace ui {
namespace {

constexpr UINT_PTR kLifetimeTimer = 1;
constexpr int kDesignDpi = 96;
constexpr int kTextWidth = 300;  // pixels at 96 dpi
constexpr int kMargin = 12;
constexpr UINT kTextFormat = DT_WORDBREAK | DT_NOPREFIX;

ATOM RegisterNoticeClass(WNDPROC procedure)
{
    // The static registers the class on the first call only; a procedure passed by a later call is
    // ignored.
    static const ATOM atom = [procedure] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = procedure;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = GetSysColorBrush(COLOR_INFOBK);
        // A named string, because lpszClassName must still point to live text when
        // RegisterClassExW reads it.
        const std::wstring name = platform::Wide(names::kNoticeClass);
        wc.lpszClassName = name.c_str();
        return RegisterClassExW(&wc);
    }();
    return atom;
}

}  // namespace

NoticeWindow::~NoticeWindow() { Close(); }

void NoticeWindow::Close()
{
    if (window_)
        DestroyWindow(window_);
    window_ = nullptr;
}

void NoticeWindow::Show(const std::string& text, UINT lifetimeMs)
{
    Close();
    RegisterNoticeClass(&NoticeWindow::Procedure);
    const std::wstring wide = platform::Wide(text);
    window_ = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOPMOST | WS_EX_TOOLWINDOW,
                              platform::Wide(names::kNoticeClass).c_str(), wide.c_str(), WS_POPUP | WS_BORDER, 0, 0, 0,
                              0, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window_)
        return;
    // Messages sent while CreateWindowExW runs come before this and find a null pointer, which
    // Procedure has to allow for.
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));

    // As large as its text at the screen's DPI, in the work area's bottom right corner.
    const int dpi = WindowDpi(window_);
    // The width is the wrapping limit; DT_CALCRECT draws nothing and writes the size the text
    // needs back into the rectangle.
    RECT textRect{0, 0, ScaleToDpi(kTextWidth, kDesignDpi, dpi), 0};
    {
        HDC dc = GetDC(window_);
        const HGDIOBJ old = SelectObject(dc, Font::FormDefault().Handle());
        DrawTextW(dc, wide.c_str(), -1, &textRect, kTextFormat | DT_CALCRECT);
        SelectObject(dc, old);
        ReleaseDC(window_, dc);
    }
    const int margin = ScaleToDpi(kMargin, kDesignDpi, dpi);
    RECT frame{0, 0, textRect.right + 2 * margin, textRect.bottom + 2 * margin};
    // Turns the client size into a window size by adding the border. Left and top become negative,
    // so the width below is right less left.
    AdjustWindowRectEx(&frame, WS_POPUP | WS_BORDER, FALSE, WS_EX_NOACTIVATE | WS_EX_TOPMOST | WS_EX_TOOLWINDOW);
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    SetWindowPos(window_, HWND_TOPMOST, work.right - width - margin, work.bottom - height - margin, width, height,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // The timer belongs to this window and goes with it, so a replaced notice cannot close the one
    // that follows.
    SetTimer(window_, kLifetimeTimer, lifetimeMs, nullptr);
}

LRESULT CALLBACK NoticeWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<NoticeWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    // The click does not activate the window but is still delivered, so WM_LBUTTONUP can close it.
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_TIMER:
    case WM_LBUTTONUP:
        if (self)
            self->Close();
        else
            DestroyWindow(window);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        RECT client;
        GetClientRect(window, &client);
        const int margin = ScaleToDpi(kMargin, kDesignDpi, WindowDpi(window));
        // The same margin by which Show enlarged the text's rectangle, so the lines break as they
        // were measured.
        InflateRect(&client, -margin, -margin);
        const HGDIOBJ old = SelectObject(dc, Font::FormDefault().Handle());
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
        const std::wstring text = platform::Wide(platform::WindowText(window));
        DrawTextW(dc, text.c_str(), -1, &client, kTextFormat);
        SelectObject(dc, old);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_NCDESTROY:
        if (self && self->window_ == window)
            self->window_ = nullptr;
        break;
    default: break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace ui
