// An icon in the taskbar's notification area, with its hint, for one window.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace ui {

class TrayIcon {
public:
    // The icon reports to this window with CallbackMessage(); the window passes its messages
    // to HandleMessage.
    explicit TrayIcon(HWND owner);
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    static UINT CallbackMessage();

    // The icon is not owned.
    void SetIcon(HICON icon);
    void SetHint(const std::string& hint);
    const std::string& Hint() const { return hint_; }

    // Active: the icon is in the notification area. Adding fails while there is no taskbar;
    // Active then stays false.
    bool Active() const { return active_; }
    void SetActive(bool active);

    // A balloon notification from the active icon (NIF_INFO) with the information icon;
    // false when the icon is not in the notification area or the shell refused it.
    bool ShowBalloon(const std::string& title, const std::string& text);

    std::function<void()> OnDblClick;
    // Right button released on the icon, at this screen point.
    std::function<void(POINT at)> OnRightClick;

    // True when the message was the icon's (its callback, or the taskbar coming back, after
    // which an active icon is added again).
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

private:
    bool Notify(DWORD command, const std::string* balloonTitle = nullptr, const std::string* balloonText = nullptr);

    HWND owner_;
    HICON icon_ = nullptr;
    std::string hint_;
    bool active_ = false;
};

}  // namespace ui
