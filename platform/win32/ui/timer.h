// A timer: while it runs, OnTick comes every interval. A window's timer ticks from the
// window's WM_TIMER, which the window passes to HandleMessage; a thread's timer ticks from
// whichever message loop of the thread dispatches its WM_TIMER, the system's modal loops
// (menus, boxes) included.
#pragma once

#include <windows.h>

#include <functional>

namespace ui {

class Timer {
public:
    // A window's timer, stopped; the window must outlive the timer.
    Timer(HWND window, UINT_PTR id, UINT intervalMs);
    // A thread's timer, stopped, on the calling thread. Its OnTick must not throw: nothing may
    // unwind through the system's frames, so what escapes is dropped.
    explicit Timer(UINT intervalMs);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Starting a running timer starts its interval again.
    void Start();
    void Stop();
    bool Running() const { return running_; }

    std::function<void()> OnTick;

    // A window's timer: true when the message was this timer's tick (OnTick has run).
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

private:
    static void CALLBACK ThreadTick(HWND, UINT, UINT_PTR id, DWORD);

    HWND window_;
    UINT_PTR id_;
    UINT intervalMs_;
    bool running_ = false;
};

}  // namespace ui
