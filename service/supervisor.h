// What the Vardex service decides for one interactive session: when to start vardex.exe, whether
// the new copy locks at once, when restarts have gone on too long, and when the working hours
// need the service's own shutdown. Times are milliseconds of a clock nobody can set.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "service/protocol.h"

namespace service {

struct Action {
    // Replace: end the copy (it stopped answering); its end then brings the next, locked.
    enum class Kind { None, Start, Disconnect, Shutdown, Replace };
    Kind kind = Kind::None;
    // With Start: the new copy locks at once; graceLeftMs >= 0 when the hours had run out.
    bool lockAtOnce = false;
    std::int64_t graceLeftMs = -1;
    // With Disconnect, Shutdown and Replace: why, for the service's record.
    std::string reason;
};

// Restarts beyond this many within kRestartWindowMs end the session's access instead.
constexpr int kMaxRestarts = 5;
constexpr std::int64_t kRestartWindowMs = 60'000;
// After the grace of run-out hours, how long the service waits for vardex.exe's own shutdown.
constexpr std::int64_t kBackstopMarginMs = 30'000;
// The backstop is tried again until Windows goes down: soon after Windows refused it (a
// shutdown of its own scheduled, or aborted), later after Windows took it, in case it was
// aborted after all.
constexpr std::int64_t kShutdownRetryMs = 5'000;
constexpr std::int64_t kShutdownCheckMs = 60'000;

class SessionSupervisor {
public:
    // The service started, or the session's user logged on: a copy is due.
    Action LoggedOn(std::int64_t now);
    // The user logged off: nothing is started for the session any more.
    void LoggedOff();

    // A new copy counts as locked until its first report: killed before it, it comes back locked.
    void Started(std::uint32_t processId, std::int64_t now);
    // The copy could not be started, or it ended: killed, crashed or, after "exiting", on
    // purpose.
    Action StartFailed(std::int64_t now);
    Action Ended(std::int64_t now);

    // Only the copy the service started is believed.
    // Only the copy the service started is believed, and not once it is being replaced.
    bool Believes(std::uint32_t processId) const { return running_ && !replacing_ && processId == processId_; }
    // Every line of the copy is a sign of life; a report is one too.
    void Reported(const ClientReport& report, std::int64_t now);
    void Heard(std::int64_t now);
    // The service wrote the copy a line (its start order, an answer it waited for): the copy's
    // silence is counted from then, so a wait on the service is never taken for a hang.
    void Answered(std::int64_t now);
    // Called now and then: Replace for a copy that has been silent too long (hung, or
    // suspended by another program).
    Action CheckAlive(std::int64_t now);

    // Called now and then: the shutdown backstop of run-out hours, again and again until
    // Windows shuts down (and stops the service).
    Action Tick(std::int64_t now);
    // What Windows said to the backstop's shutdown: taken (it is going down) or refused.
    void ShutdownTried(bool taken, std::int64_t now);

    bool Running() const { return running_; }
    bool LeftAlone() const { return leftAlone_; }
    // The copy to start now should lock at once.
    bool WasLocked() const { return locked_; }

private:
    Action Restart(std::int64_t now, const char* why, bool countIt);
    Action StartAction(std::int64_t now) const;
    bool BackstopDue(std::int64_t now) const { return hoursOut_ && now >= shutdownAt_ + kBackstopMarginMs; }

    bool loggedOn_ = false;
    bool running_ = false;
    bool leftAlone_ = false;
    bool exiting_ = false;
    bool locked_ = false;
    // The running copy: whether it has reported yet, when it was last heard from or answered,
    // and whether it is being ended for its silence.
    bool reported_ = false;
    bool replacing_ = false;
    std::int64_t lastContact_ = 0;
    // The backstop's tries: how many so far, and when the next one is due.
    int shutdownTries_ = 0;
    std::int64_t nextShutdownTry_ = 0;
    std::uint32_t processId_ = 0;
    // When the hours have run out: the time of their forced shutdown.
    bool hoursOut_ = false;
    std::int64_t shutdownAt_ = 0;
    std::deque<std::int64_t> restarts_;
};

}  // namespace service
