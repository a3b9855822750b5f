// Plays a user at the dialogs a test opens. A modal loop runs on the test thread, so the
// script runs inside it, from a thread timer: one step per tick. WM_TIMER comes only when
// nothing else is queued, so each step sees the effects of the input the previous one posted.
// A step returns false to be tried again on the next tick (waiting for a window to show).
// One script at a time.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

class UserScript {
public:
    using Step = std::function<bool()>;

    explicit UserScript(std::vector<Step> steps);
    ~UserScript();
    UserScript(const UserScript&) = delete;
    UserScript& operator=(const UserScript&) = delete;

    bool Finished() const { return next_ == steps_.size(); }
    // Set when the script gave up waiting and closed the thread's windows to end the test.
    bool TimedOut() const { return timedOut_; }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
    void Run();

    std::vector<Step> steps_;
    std::size_t next_ = 0;
    bool running_ = false;
    bool timedOut_ = false;
    DWORD start_;
    UINT_PTR timer_;
};

// The visible top-level window of this thread with this caption (and class, if given).
HWND FindShownWindow(const std::string& caption, const char* className = nullptr);
// The children of a window in Z order, which is creation and tab order.
std::vector<HWND> Children(HWND parent);
std::string ClassOf(HWND window);
std::string TextOf(HWND window);
// A control's rectangle in its parent's client coordinates.
RECT RectInParent(HWND control);

// What a user does, as the windows receive it.
void TypeChars(HWND target, const std::string& text);  // WM_CHAR per character
void PressKey(HWND target, UINT virtualKey);           // WM_KEYDOWN, WM_KEYUP
void ClickMouse(HWND target);                          // left button down and up inside
void PressCloseBox(HWND window);                       // WM_SYSCOMMAND SC_CLOSE
void PutOnClipboard(const std::string& text);
