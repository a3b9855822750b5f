#include "platform/win32/ui/tray_icon.h"
#include "common/names.h"
#include "platform/win32/wide_text.h"

#include <shellapi.h>

namespace ui {

namespace {

constexpr UINT kIconId = 1;

UINT TaskbarCreatedMessage()
{
    static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
    return message;
}

}  // namespace

TrayIcon::TrayIcon(HWND owner) : owner_(owner)
{
    // The service may start the program above the shell's integrity level, where the
    // shell's messages would otherwise be filtered out (UIPI).
    ChangeWindowMessageFilterEx(owner_, TaskbarCreatedMessage(), MSGFLT_ALLOW, nullptr);
    ChangeWindowMessageFilterEx(owner_, CallbackMessage(), MSGFLT_ALLOW, nullptr);
}

TrayIcon::~TrayIcon()
{
    if (active_)
        Notify(NIM_DELETE);
}

UINT TrayIcon::CallbackMessage()
{
    static const UINT message = RegisterWindowMessageW(platform::Wide(names::kTrayIconMessage).c_str());
    return message;
}

void TrayIcon::SetIcon(HICON icon)
{
    icon_ = icon;
    if (active_)
        Notify(NIM_MODIFY);
}

void TrayIcon::SetHint(const std::string& hint)
{
    hint_ = hint;
    if (active_)
        Notify(NIM_MODIFY);
}

void TrayIcon::SetActive(bool active)
{
    if (active == active_)
        return;
    if (active)
        active_ = Notify(NIM_ADD);
    else {
        Notify(NIM_DELETE);
        active_ = false;
    }
}

bool TrayIcon::ShowBalloon(const std::string& title, const std::string& text)
{
    return active_ && Notify(NIM_MODIFY, &title, &text);
}

bool TrayIcon::Notify(DWORD command, const std::string* balloonTitle, const std::string* balloonText)
{
    NOTIFYICONDATAW data{};
    // The version 2 layout: what every shell since Windows 2000 takes.
    data.cbSize = NOTIFYICONDATAW_V2_SIZE;
    data.hWnd = owner_;
    data.uID = kIconId;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = CallbackMessage();
    data.hIcon = icon_;
    lstrcpynW(data.szTip, platform::Wide(hint_).c_str(), ARRAYSIZE(data.szTip));
    if (balloonTitle && balloonText) {
        data.uFlags |= NIF_INFO;
        lstrcpynW(data.szInfoTitle, platform::Wide(*balloonTitle).c_str(), ARRAYSIZE(data.szInfoTitle));
        lstrcpynW(data.szInfo, platform::Wide(*balloonText).c_str(), ARRAYSIZE(data.szInfo));
        data.dwInfoFlags = NIIF_INFO;
        data.uTimeout = 10000;  // ms; newer shells take their own
    }
    return Shell_NotifyIconW(command, &data) != FALSE;
}

bool TrayIcon::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == TaskbarCreatedMessage()) {
        // A new taskbar knows nothing of the icons of the one before; where the old one is
        // still there, the icon is too.
        if (active_)
            active_ = Notify(NIM_ADD) || Notify(NIM_MODIFY);
        return true;
    }
    if (message != CallbackMessage() || wParam != kIconId)
        return false;
    if (lParam == WM_LBUTTONDBLCLK && OnDblClick) {
        OnDblClick();
    } else if (lParam == WM_RBUTTONUP && OnRightClick) {
        POINT at{};
        GetCursorPos(&at);
        OnRightClick(at);
    }
    return true;
}

}  // namespace ui
