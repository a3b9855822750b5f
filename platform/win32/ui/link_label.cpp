#include "platform/win32/ui/link_label.h"

#include <commctrl.h>

namespace ui {

namespace {

constexpr UINT_PTR kCursorSubclass = 1;

}  // namespace

LinkLabel::LinkLabel(Form& parent, const std::string& caption) : Label(parent, caption)
{
    // A static control takes the mouse and reports clicks only with SS_NOTIFY.
    SetWindowLongPtrW(Handle(), GWL_STYLE, GetWindowLongPtrW(Handle(), GWL_STYLE) | SS_NOTIFY);
    SetWindowSubclass(Handle(), &LinkLabel::CursorProc, kCursorSubclass, 0);
}

LinkLabel::~LinkLabel() { RemoveWindowSubclass(Handle(), &LinkLabel::CursorProc, kCursorSubclass); }

void LinkLabel::Click()
{
    if (OnClick)
        OnClick();
}

void LinkLabel::Command(WORD code, int)
{
    if (code == STN_CLICKED)
        Click();
}

LRESULT CALLBACK LinkLabel::CursorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    // The class cursor of every static is the arrow; this one shows the hand.
    if (message == WM_SETCURSOR && LOWORD(lParam) == HTCLIENT) {
        SetCursor(LoadCursorW(nullptr, IDC_HAND));
        return TRUE;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace ui
