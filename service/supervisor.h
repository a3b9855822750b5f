// What the Vardex service decides for one interactive session: when to start vardex.exe, whether
// the new copy locks at once, when restarts have gone on too long, and when the working hours
// need the service's own end of the session or of Windows. Times are milliseconds of a clock
// nobody can set and that stands still while the machine sleeps, so that a grace goes on after
// waking from where it stood.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "service/event_records.h"
#include "service/protocol.h"

namespace service {

struct Action {
    // Replace: the running copy is ended (it stopped answering, or it does not enforce hours the
    // service found run out); its end, seen like any other, brings the next one.
    // LogOff: the session's user is signed out, as other sessions are logged on.
    enum class Kind { None, Start, Replace, Disconnect, LogOff, Shutdown };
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
// The grace the service gives when it finds the hours run out itself, as vardex.exe gives.
constexpr std::int64_t kHoursGraceMs = 300'000;
// How long the copy has to report run-out hours the service found: a few of its 3-second
// ticks. A copy silent longer is stopped or hung and is replaced.
constexpr std::int64_t kReportLeewayMs = 10'000;
// The backstop is tried again until Windows goes down: soon after Windows refused it (a
// shutdown of its own scheduled, or aborted), later after Windows took it, in case it was
// aborted after all.
constexpr std::int64_t kShutdownRetryMs = 5'000;
constexpr std::int64_t kShutdownCheckMs = 60'000;

class SessionSupervisor {
public:
    // events: where the session's records go (a lock, run-out hours, restarts, the backstop).
    explicit SessionSupervisor(EventSink events = {}) : events_(std::move(events)) {}
    // The account signed in to the session, whom its records are about.
    void SetAccount(EventAccount account) { account_ = std::move(account); }

    // The service started, or the session's user logged on: a copy is due, locked at once when
    // the account was locked when it was last seen (signed out or the service stopped).
    Action LoggedOn(std::int64_t now, bool accountLocked = false);
    // The user logged off: nothing is started for the session any more.
    void LoggedOff();

    // A new copy counts as locked until its first report: killed before it, it comes back locked.
    void Started(std::uint32_t processId, std::int64_t now);
    // The copy could not be started, or it ended: killed, crashed or, after "exiting", on
    // purpose.
    Action StartFailed(std::int64_t now);
    Action Ended(std::int64_t now);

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

    // The service's own reading of the session's hours, each second: outside them, the grace
    // starts if no copy said so before, a copy not running is started locked, and one that
    // does not report the run-out hours within the leeway is replaced (uncounted). Back inside hours the
    // service alone had found run out, that end is dropped.
    Action HoursJudged(bool outside, std::int64_t now);

    // Called now and then: the backstop of run-out hours, again and again until it is done:
    // the session logged off while other sessions are logged on, else Windows shut down (which
    // stops the service).
    Action Tick(std::int64_t now, bool othersLoggedOn = false);
    // What Windows said to the backstop's shutdown or logoff: taken or refused.
    void ShutdownTried(bool taken, std::int64_t now);

    bool Running() const { return running_; }
    bool LeftAlone() const { return leftAlone_; }
    // The copy to start now should lock at once.
    bool WasLocked() const { return locked_; }
    bool HoursOut() const { return copyOut_ || serviceOut_; }
    // With the hours run out: what is left of the grace before the forced shutdown.
    std::int64_t GraceLeftMs(std::int64_t now) const;

private:
    // why: for the limit's record ("vardex.exe <why> 6 times"); cause: for the restart's.
    Action Restart(std::int64_t now, const char* why, bool countIt, const std::string& cause);
    void Record(EventId id, std::vector<std::string> more = {}) const;
    Action StartAction(std::int64_t now) const;
    Action ReplaceAction(bool counted, std::string reason);
    bool BackstopDue(std::int64_t now) const { return HoursOut() && now >= ShutdownAt() + kBackstopMarginMs; }
    // The earlier of the two ends, the copy's and the service's own.
    std::int64_t ShutdownAt() const;

    bool loggedOn_ = false;
    bool running_ = false;
    bool leftAlone_ = false;
    bool exiting_ = false;
    bool locked_ = false;
    // What the last report of any copy said: a lock starts when one says locked after it.
    bool reportedLocked_ = false;
    // The running copy: whether it has reported yet, when it was last heard from or answered,
    // and whether it is being ended (and whether that end counts towards the restart limit).
    bool reported_ = false;
    bool replacing_ = false;
    bool replaceCounted_ = true;
    std::string replaceReason_;
    std::int64_t lastContact_ = 0;
    // The backstop's tries: how many so far, and when the next one is due.
    int shutdownTries_ = 0;
    std::int64_t nextShutdownTry_ = 0;
    std::uint32_t processId_ = 0;
    // When the hours have run out: the time of their forced shutdown.
    // Each source its own: a copy's word, and the service's own reading, which no copy's word
    // takes back (a copy that says "back in" must not push the end away).
    bool copyOut_ = false;
    std::int64_t copyShutdownAt_ = 0;
    bool serviceOut_ = false;
    std::int64_t serviceShutdownAt_ = 0;
    // Since when the service waits for a copy to report the end it found.
    std::int64_t waitingForReportSince_ = 0;
    std::deque<std::int64_t> restarts_;
    EventSink events_;
    EventAccount account_;
};

}  // namespace service
