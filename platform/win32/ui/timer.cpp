/*
 * Wraps SetTimer in two forms, told apart by whether window_ is null. A window's timer keeps the
 * id it was given and ticks through HandleMessage. A thread's timer has a new id after each start,
 * so Start lists the object in ThreadTimers and ThreadTick looks it up there; Stop takes it off
 * again, also from the destructor.
 */
#include "platform/win32/ui/timer.h"

#include <algorithm>
#include <vector>

namespace ui {

namespace {

// The running thread timers, found by the id SetTimer gave them.
std::vector<Timer*>& ThreadTimers()
{
    static std::vector<Timer*> timers;
    return timers;
}

}  // namespace

Timer::Timer(HWND window, UINT_PTR id, UINT intervalMs) : window_(window), id_(id), intervalMs_(intervalMs) {}

Timer::Timer(UINT intervalMs) : window_(nullptr), id_(0), intervalMs_(intervalMs) {}

Timer::~Timer() { Stop(); }

void Timer::Start()
{
    if (window_) {
        // The same window and id replace the running timer, so no Stop is needed first.
        running_ = SetTimer(window_, id_, intervalMs_, nullptr) != 0;
        return;
    }
    // A thread's timer gets its id from the system, anew at each start.
    Stop();
    id_ = SetTimer(nullptr, 0, intervalMs_, &Timer::ThreadTick);
    running_ = id_ != 0;
    if (running_)
        ThreadTimers().push_back(this);
}

void Timer::Stop()
{
    if (!running_)
        return;
    running_ = false;
    // KillTimer leaves a WM_TIMER already queued; for a thread's timer, ThreadTick then finds no
    // entry and ignores it.
    KillTimer(window_, id_);
    if (!window_) {
        auto& timers = ThreadTimers();
        timers.erase(std::remove(timers.begin(), timers.end(), this), timers.end());
        id_ = 0;
    }
}

bool Timer::HandleMessage(UINT message, WPARAM wParam, LPARAM)
{
    if (!window_ || message != WM_TIMER || wParam != id_)
        return false;
    if (OnTick)
        OnTick();
    return true;
}

void CALLBACK Timer::ThreadTick(HWND, UINT, UINT_PTR id, DWORD)
{
    for (Timer* timer : ThreadTimers()) {
        if (timer->id_ != id)
            continue;
        if (timer->OnTick) {
            try {
                timer->OnTick();
            } catch (...) {
            }
        }
        // OnTick may start or stop timers and so change the list; leaving at once avoids using the
        // loop's iterator again.
        return;
    }
}

}  // namespace ui
