#include "platform/win32/ui/timer.h"

namespace ui {

Timer::Timer(HWND window, UINT_PTR id, UINT intervalMs) : window_(window), id_(id), intervalMs_(intervalMs) {}

Timer::~Timer() { Stop(); }

void Timer::Start() { running_ = SetTimer(window_, id_, intervalMs_, nullptr) != 0; }

void Timer::Stop()
{
    if (running_)
        KillTimer(window_, id_);
    running_ = false;
}

bool Timer::HandleMessage(UINT message, WPARAM wParam, LPARAM)
{
    if (message != WM_TIMER || wParam != id_)
        return false;
    if (OnTick)
        OnTick();
    return true;
}

}  // namespace ui
