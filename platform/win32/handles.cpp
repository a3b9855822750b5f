#include "platform/win32/handles.h"

#include <atomic>

namespace platform {

namespace {

// Atomic: an object may be made on one thread and given back on another.
std::atomic<long> live[kHandleKinds];

}  // namespace

long LiveHandles(HandleKind kind) { return live[static_cast<int>(kind)].load(); }

void handles::Count(HandleKind kind, int change) { live[static_cast<int>(kind)] += change; }

WindowDc::WindowDc(HWND window) noexcept : window_(window), dc_(GetDC(window))
{
    if (dc_)
        handles::Count(HandleKind::WindowDc, +1);
}

WindowDc::~WindowDc()
{
    if (dc_) {
        ReleaseDC(window_, dc_);
        handles::Count(HandleKind::WindowDc, -1);
    }
}

}  // namespace platform
