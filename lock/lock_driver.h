// RunLockScreen: one lock from beginning to end. It takes the desktop away (taskbar and
// desktop window hidden, the system told a screen saver runs, the lock screen kept in
// front), runs the lock screen in a loop of its own and gives the desktop back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lock/lock_screen_logic.h"
#include "lock/lock_state.h"
#include "platform/win32/ui/application.h"
#include "platform/win32/ui/image.h"

namespace lock {

extern const char kLockMutexName[];  // "Vdxmu02": exists exactly while a lock runs

// How the lock's loop runs. The defaults are the program's.
struct LockLoopOptions {
    // The application whose messages the loop handles and whose end ends the lock; null: ui::App().
    ui::Application* application = nullptr;
    // Between passes, wait for input, at most maxWaitMs: an idle lock then costs next to no
    // CPU. Without waiting, passes follow each other at once.
    bool waitForInput = true;
    unsigned maxWaitMs = 50;
};

// What one lock shows and accepts, copied into the lock screen when the lock starts.
struct LockRequest {
    const ui::Bitmap* picture = nullptr;  // shown on the lock screen (a copy); null: none
    std::string profileName;              // follows "User profile: "
    // As stored: hash form or an older plain value; empty: any UnLock unlocks.
    std::string password;
    bool shutdownAllowed = true;  // false disables "Shut Down"
    std::vector<std::string> scrollLines;
    std::uint32_t timeOut = 0;             // monitor power time-out in seconds
    std::int32_t powerMode = kMonitorOn;   // SC_MONITORPOWER's lParam; kMonitorOn (-1): none
    LogProc logProc;                       // gets "Access Permitted" and "Access Denied"
};

// Returns when the lock has ended: unlocked (the desktop comes back) or the application
// terminating (it stays hidden). Returns at once, doing nothing, while another lock runs.
// The lock reads the state at every step; it must outlive the call.
// An exception from the lock screen's work is reported and the lock goes on; one that the
// report itself throws ends the lock (desktop left hidden) and reaches the caller.
void RunLockScreen(const LockRequest& request, const LockState& state, const LockLoopOptions& loop = {});

}  // namespace lock
