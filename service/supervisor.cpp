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

void SessionSupervisor::Started(std::uint32_t processId)
{
    running_ = true;
    processId_ = processId;
    exiting_ = false;
}

Action SessionSupervisor::StartFailed(std::int64_t now)
{
    running_ = false;
    processId_ = 0;
    return Restart(now, "could not be started");
}

Action SessionSupervisor::Ended(std::int64_t now)
{
    running_ = false;
    processId_ = 0;
    if (exiting_) {
        // A confirmed Exit: the user's choice until the next logon.
        leftAlone_ = true;
        exiting_ = false;
        return {};
    }
    return Restart(now, "ended");
}

void SessionSupervisor::Reported(const ClientReport& report, std::int64_t now)
{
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

Action SessionSupervisor::Tick(std::int64_t now)
{
    if (!hoursOut_ || shutdownOrdered_ || !loggedOn_ || now < shutdownAt_ + kBackstopMarginMs)
        return {};
    shutdownOrdered_ = true;
    Action action;
    action.kind = Action::Kind::Shutdown;
    action.reason = "the working hours ran out and vardex.exe did not shut Windows down";
    return action;
}

Action SessionSupervisor::Restart(std::int64_t now, const char* why)
{
    if (!loggedOn_ || shutdownOrdered_)
        return {};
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
