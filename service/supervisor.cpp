#include "service/supervisor.h"

#include <algorithm>

namespace service {

Action SessionSupervisor::LoggedOn(std::int64_t now)
{
    loggedOn_ = true;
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
    hoursOut_ = false;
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
    lastContact_ = now;
}

Action SessionSupervisor::StartFailed(std::int64_t now)
{
    running_ = false;
    replacing_ = false;
    processId_ = 0;
    // Counted even while the backstop is due: a start that keeps failing must end somewhere.
    return Restart(now, "could not be started", true);
}

Action SessionSupervisor::Ended(std::int64_t now)
{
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
    return Restart(now, "ended", !BackstopDue(now));
}

void SessionSupervisor::Reported(const ClientReport& report, std::int64_t now)
{
    Heard(now);
    reported_ = true;
    if (report.exiting) {
        exiting_ = true;
        return;
    }
    locked_ = report.locked;
    if (report.hoursOut && !hoursOut_)
        // The first word of run-out hours fixes the end; a new copy's report does not move it.
        shutdownAt_ = now + std::max<std::int64_t>(0, report.graceLeftMs);
    hoursOut_ = report.hoursOut;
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
    // Whatever it last said, a copy that cannot answer may be held by another program so that
    // the hours pass without a lock: the next one locks. One that said "exiting" goes as it
    // meant to.
    replacing_ = true;
    if (!exiting_)
        locked_ = true;
    Action action;
    action.kind = Action::Kind::Replace;
    action.reason = "vardex.exe did not answer for " + std::to_string((now - lastContact_) / 1000) + " s";
    return action;
}

Action SessionSupervisor::Tick(std::int64_t now)
{
    // Not tied to the logon: a session disconnected for its restarts still has run-out hours.
    if (!BackstopDue(now) || now < nextShutdownTry_)
        return {};
    ++shutdownTries_;
    // Until Windows answers: a call that never reports back is tried again as a refused one.
    nextShutdownTry_ = now + kShutdownRetryMs;
    Action action;
    action.kind = Action::Kind::Shutdown;
    action.reason = "the working hours ran out and vardex.exe did not shut Windows down";
    if (shutdownTries_ > 1)
        action.reason += " (try " + std::to_string(shutdownTries_) + ")";
    return action;
}

void SessionSupervisor::ShutdownTried(bool taken, std::int64_t now)
{
    nextShutdownTry_ = now + (taken ? kShutdownCheckMs : kShutdownRetryMs);
}

Action SessionSupervisor::Restart(std::int64_t now, const char* why, bool countIt)
{
    if (!loggedOn_)
        return {};
    if (!countIt)
        return StartAction(now);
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
        return action;
    }
    restarts_.push_back(now);
    return StartAction(now);
}

Action SessionSupervisor::StartAction(std::int64_t now) const
{
    Action action;
    action.kind = Action::Kind::Start;
    action.lockAtOnce = locked_ || hoursOut_;
    if (hoursOut_)
        action.graceLeftMs = std::max<std::int64_t>(0, shutdownAt_ - now);
    return action;
}

}  // namespace service
