// A small window of the program's own in the corner of the screen, in front of full-screen
// programs, that takes no keyboard focus and goes by itself: the working hours' warnings, which
// focus assist and hidden notification icons would swallow as balloons.
#pragma once

#include <windows.h>

#include <string>

namespace ui {

class NoticeWindow {
public:
    NoticeWindow() = default;
    ~NoticeWindow();
    NoticeWindow(const NoticeWindow&) = delete;
    NoticeWindow& operator=(const NoticeWindow&) = delete;

    // Replaces the notice shown, if any. The text is the window's text too. A click closes it.
    void Show(const std::string& text, UINT lifetimeMs);
    void Close();
    HWND Handle() const { return window_; }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND window_ = nullptr;
};

}  // namespace ui
