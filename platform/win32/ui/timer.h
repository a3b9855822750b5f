// A window's timer: while it runs, OnTick comes every interval from the window's WM_TIMER.
#pragma once

#include <windows.h>

#include <functional>

namespace ui {

class Timer {
public:
    // Stopped; the window must outlive the timer.
    Timer(HWND window, UINT_PTR id, UINT intervalMs);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Starting a running timer starts its interval again.
    void Start();
    void Stop();
    bool Running() const { return running_; }

    std::function<void()> OnTick;

    // True when the message was this timer's tick (OnTick has run).
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

private:
    HWND window_;
    UINT_PTR id_;
    UINT intervalMs_;
    bool running_ = false;
};

}  // namespace ui
