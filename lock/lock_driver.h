// RunLockScreen: one lock from beginning to end. It takes the desktop away (taskbar and
// desktop window hidden, the system told a screen saver runs, the lock screen kept in
// front), runs the lock screen in a loop of its own and gives the desktop back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "lock/lock_screen_logic.h"
#include "lock/lock_state.h"
#include "platform/win32/ui/application.h"
#include "platform/win32/ui/image.h"

namespace lock {

extern const char kShutdownFailedText[];  // what the lock screen says when Windows refused to shut down

// How the lock's loop runs. The defaults are the program's.
struct LockLoopOptions {
    // The application whose messages the loop handles; null: ui::App().
    ui::Application* application = nullptr;
    // Between passes, wait for a message (input, a timer, an event), at most maxWaitMs: an
    // idle lock then costs next to no CPU. Without waiting, passes follow each other at once.
    bool waitForInput = true;
    unsigned maxWaitMs = 0xFFFFFFFFu;  // INFINITE: the lock's timers wake it
    // Told of the accepted password once the lock has its result: where the settings replace
    // a stored form cheaper than today's. None: nothing is upgraded.
    std::function<void(AcceptedPassword whose, const std::string& stored, const std::string& typed)> passwordAccepted;
};

// What one lock shows and accepts, copied into the lock screen when the lock starts.
struct LockRequest {
    const ui::Bitmap* picture = nullptr;  // shown on the lock screen (a copy); null: none
    std::string profileName;              // follows "User profile: "
    // As stored: hash form or an older plain value; empty: any UnLock unlocks.
    std::string password;
    bool shutdownAllowed = true;  // false disables "Shut Down"
    std::vector<std::string> scrollLines;
    std::uint32_t timeOut = 0;            // monitor power time-out in seconds
    std::int32_t powerMode = kMonitorOn;  // SC_MONITORPOWER's lParam; kMonitorOn (-1): none
    LogWriter writeLog;                   // gets "Access Permitted" and "Access Denied"
    // Where the Vardex service checks passwords (and writes the log lines); none: checked here.
    ServiceCheck checkWithService;
    // The service's grant of more time at the hours' end lock; true when granted.
    std::function<bool(int minutes)> grantMoreTime;
};

// Returns when the lock has ended: unlocked (the desktop comes back), or ended by
// EndRunningLock (it stays hidden). Nothing else ends it: not a quit or close request, not
// the application quitting. Returns at once, doing nothing, while this program runs a lock
// already; a mutex of the same name held by another program does not count.
// password is the stored form (hash or an older plain value); empty: any UnLock unlocks.
// timeOut is in seconds; powerMode is SC_MONITORPOWER's lParam, -1 for none.
// The lock reads the state at every step; it must outlive the call.
// An exception from the lock screen's work is reported and the lock goes on; one that the
// report itself throws ends the lock (desktop left hidden) and reaches the caller.
void RunLockScreen(const LockRequest& request, const LockState& state, const LockLoopOptions& loop = {});

// Builds the lock screen of the next lock now, hidden, so that a request only has to show
// it: RunLockScreen with the same state and application takes it, lays it out for the
// displays of that moment, and it goes with that lock's end. Until then it refuses to be
// shown by anyone. Does nothing while one is prepared already or a lock runs.
void PrepareLockScreen(const LockState& state, ui::Application& application = ui::App());
// Destroys the prepared lock screen, if any (before the application ends).
void DiscardPreparedLockScreen();

// Whether this program runs a lock now: its own state, not the mutex.
bool LockRunning();

// Ends the running lock with the desktop left hidden, for the two ends that are not the
// password: Windows shutting down after our request, and the session ending. Does nothing
// while no lock runs.
void EndRunningLock();

// Says on the running lock screen, in a line of its own, that Windows refused to shut down;
// the lock goes on. Does nothing while no lock runs.
void ShowShutdownFailed();

}  // namespace lock
