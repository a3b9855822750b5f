#include "service/supervisor.h"

#include <algorithm>
#include <utility>

namespace service {

Action SessionSupervisor::LoggedOn(std::int64_t now, bool accountLocked)
{
    loggedOn_ = true;
    locked_ = locked_ || accountLocked;
    leftAlone_ = false;
    exiting_ = false;
    restarts_.clear();
    if (running_)
        return {};
    return StartAction(now);
}

void SessionSupervisor::LoggedOff()
{
    loggedOn_ = false;
    locked_ = false;
    reportedLocked_ = false;
    copyOut_ = false;
    serviceOut_ = false;
    shutdownTries_ = 0;
    nextShutdownTry_ = 0;
    restarts_.clear();
}

void SessionSupervisor::Started(std::uint32_t processId, std::int64_t now)
{
    running_ = true;
    processId_ = processId;
    exiting_ = false;
    // Until it says otherwise: it may have locked for want of an order, or be about to.
    locked_ = true;
    reported_ = false;
    replacing_ = false;
    replaceCounted_ = true;
    lastContact_ = now;
}

Action SessionSupervisor::StartFailed(std::int64_t now)
{
    running_ = false;
    replacing_ = false;
    processId_ = 0;
    // Counted even while the backstop is due: a start that keeps failing must end somewhere.
    return Restart(now, "could not be started", true, "it could not be started");
}

Action SessionSupervisor::Ended(std::int64_t now)
{
    const bool counted = !replacing_ || replaceCounted_;
    const std::string cause = replacing_ ? replaceReason_ : "it ended";
    running_ = false;
    replacing_ = false;
    processId_ = 0;
    if (exiting_) {
        // A confirmed Exit: the user's choice until the next logon.
        leftAlone_ = true;
        exiting_ = false;
        return {};
    }
    // A copy ended while the backstop is due is started again, locked, uncounted: six ends must
    // not take the session off the screen before Windows goes down.
    return Restart(now, "ended", counted && !BackstopDue(now), cause);
}

void SessionSupervisor::Reported(const ClientReport& report, std::int64_t now)
{
    Heard(now);
    reported_ = true;
    if (report.exiting) {
        exiting_ = true;
        return;
    }
    if (report.locked && !reportedLocked_)
        Record(EventId::LockStarted);
    reportedLocked_ = report.locked;
    locked_ = report.locked;
    const bool wasOut = HoursOut();
    if (report.hoursOut && !copyOut_)
        // The first word of run-out hours fixes the end; a new copy's report does not move it.
        copyShutdownAt_ = now + std::max<std::int64_t>(0, report.graceLeftMs);
    copyOut_ = report.hoursOut;
    if (!wasOut && HoursOut())
        Record(EventId::HoursRanOut);
}

std::int64_t SessionSupervisor::ShutdownAt() const
{
    if (copyOut_ && serviceOut_)
        return std::min(copyShutdownAt_, serviceShutdownAt_);
    return copyOut_ ? copyShutdownAt_ : serviceShutdownAt_;
}

std::int64_t SessionSupervisor::GraceLeftMs(std::int64_t now) const
{
    return HoursOut() ? std::max<std::int64_t>(0, ShutdownAt() - now) : 0;
}

Action SessionSupervisor::HoursJudged(bool outside, std::int64_t now)
{
    if (!outside) {
        // Hours a copy reported run out stay so until a copy reports otherwise: it judged the
        // same file by the same rules, maybe a save the service has not read yet.
        serviceOut_ = false;
        return {};
    }
    if (!serviceOut_) {
        // A session nobody is logged on to has no hours to end.
        if (!loggedOn_)
            return {};
        if (!copyOut_)
            Record(EventId::HoursRanOut);
        serviceOut_ = true;
        serviceShutdownAt_ = now + kHoursGraceMs;
        waitingForReportSince_ = now;
        // Even after a confirmed Exit: the hours are not the user's choice.
        if (!running_)
            return StartAction(now);
        return {};
    }
    // A copy not running is started again by its end; one that never started, by the logon.
    if (copyOut_ || !loggedOn_ || !running_ || replacing_ || now < waitingForReportSince_ + kReportLeewayMs)
        return {};
    // Stopped, hung or lying: the copy is not enforcing the hours; a new one does, and the
    // next leeway counts from its start. Not counted: this is the service's doing, not a kill.
    waitingForReportSince_ = now;
    return ReplaceAction(false, "it did not report the working hours' end");
}

void SessionSupervisor::Heard(std::int64_t now) { lastContact_ = std::max(lastContact_, now); }

void SessionSupervisor::Answered(std::int64_t now) { lastContact_ = std::max(lastContact_, now); }

Action SessionSupervisor::CheckAlive(std::int64_t now)
{
    if (!running_ || replacing_)
        return {};
    const std::int64_t limit = reported_ ? kAliveLimitMs : kFirstReportLimitMs;
    if (now - lastContact_ <= limit)
        return {};
    // Counted like a kill: a copy that hangs at every start ends at the logon screen, not in a
    // loop.
    return ReplaceAction(true, "it did not answer for " + std::to_string((now - lastContact_) / 1000) + " s");
}

Action SessionSupervisor::ReplaceAction(bool counted, std::string reason)
{
    // Whatever it last said, a copy that is ended may be held by another program so that the
    // hours pass without a lock: the next one locks. One that said "exiting" goes as it meant to.
    replacing_ = true;
    replaceCounted_ = counted;
    replaceReason_ = reason;
    if (!exiting_)
        locked_ = true;
    Action action;
    action.kind = Action::Kind::Replace;
    action.reason = std::move(reason);
    return action;
}

Action SessionSupervisor::Tick(std::int64_t now, bool othersLoggedOn)
{
    // Not tied to the logon: a session disconnected for its restarts still has run-out hours.
    if (!BackstopDue(now) || now < nextShutdownTry_)
        return {};
    ++shutdownTries_;
    // Until Windows answers: a call that never reports back is tried again as a refused one.
    nextShutdownTry_ = now + kShutdownRetryMs;
    Action action;
    if (shutdownTries_ == 1)
        Record(othersLoggedOn ? EventId::LoggedOffForHours : EventId::ShutDownForHours);
    if (othersLoggedOn) {
        // Another account's work is not this account's bedtime.
        action.kind = Action::Kind::LogOff;
        action.reason = "the working hours ran out while other sessions are logged on";
    } else {
        action.kind = Action::Kind::Shutdown;
        action.reason = "the working hours ran out and vardex.exe did not shut Windows down";
    }
    if (shutdownTries_ > 1)
        action.reason += " (try " + std::to_string(shutdownTries_) + ")";
    return action;
}

void SessionSupervisor::ShutdownTried(bool taken, std::int64_t now)
{
    nextShutdownTry_ = now + (taken ? kShutdownCheckMs : kShutdownRetryMs);
}

Action SessionSupervisor::Restart(std::int64_t now, const char* why, bool countIt, const std::string& cause)
{
    if (!loggedOn_)
        return {};
    if (!countIt) {
        Record(EventId::CopyRestarted, {cause});
        return StartAction(now);
    }
    while (!restarts_.empty() && restarts_.front() <= now - kRestartWindowMs)
        restarts_.pop_front();
    if (static_cast<int>(restarts_.size()) >= kMaxRestarts) {
        // Windows' own logon screen takes over; the next logon starts afresh.
        loggedOn_ = false;
        restarts_.clear();
        Action action;
        action.kind = Action::Kind::Disconnect;
        action.reason =
            std::string("vardex.exe ") + why + " " + std::to_string(kMaxRestarts + 1) + " times within a minute";
        Record(EventId::RestartLimitReached, {action.reason});
        return action;
    }
    restarts_.push_back(now);
    Record(EventId::CopyRestarted, {cause});
    return StartAction(now);
}

void SessionSupervisor::Record(EventId id, std::vector<std::string> more) const
{
    if (events_)
        events_(AccountRecord(id, account_, std::move(more)));
}

Action SessionSupervisor::StartAction(std::int64_t now) const
{
    Action action;
    action.kind = Action::Kind::Start;
    action.lockAtOnce = locked_ || HoursOut();
    if (HoursOut())
        action.graceLeftMs = std::max<std::int64_t>(0, ShutdownAt() - now);
    return action;
}

}  // namespace service
