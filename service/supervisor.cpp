#include "service/supervisor.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <sstream>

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
        action.reason = std::string("vardex.exe ") + why + " " + std::to_string(kMaxRestarts + 1) +
                        " times within a minute";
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

namespace {

// "key=value" words separated by blanks; false on a word without "=" or a repeated key.
bool ParseWords(const std::string& line, std::map<std::string, std::string>& words)
{
    std::istringstream in(line);
    std::string word;
    while (in >> word) {
        const auto equals = word.find('=');
        if (equals == std::string::npos || equals == 0)
            return false;
        if (!words.emplace(word.substr(0, equals), word.substr(equals + 1)).second)
            return false;
    }
    return true;
}

bool ParseFlag(const std::string& text, bool& value)
{
    if (text != "0" && text != "1")
        return false;
    value = text == "1";
    return true;
}

bool ParseMs(const std::string& text, std::int64_t& value)
{
    if (text.empty() || text.size() > 19)
        return false;
    char* end = nullptr;
    errno = 0;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || parsed < -1)
        return false;
    value = parsed;
    return true;
}

}  // namespace

std::string FormatReport(const ClientReport& report)
{
    return std::string("locked=") + (report.locked ? "1" : "0") + " hours=" + (report.hoursOut ? "out" : "in") +
           " grace=" + std::to_string(report.hoursOut ? report.graceLeftMs : 0) +
           " exiting=" + (report.exiting ? "1" : "0");
}

bool ParseReport(const std::string& line, ClientReport& report)
{
    std::map<std::string, std::string> words;
    if (!ParseWords(line, words) || words.size() != 4)
        return false;
    ClientReport parsed;
    const std::string& hours = words["hours"];
    if (hours != "in" && hours != "out")
        return false;
    parsed.hoursOut = hours == "out";
    if (!ParseFlag(words["locked"], parsed.locked) || !ParseFlag(words["exiting"], parsed.exiting) ||
        !ParseMs(words["grace"], parsed.graceLeftMs) || parsed.graceLeftMs < 0)
        return false;
    report = parsed;
    return true;
}

std::string FormatStartOrder(const StartOrder& order)
{
    return std::string("lock=") + (order.lockAtOnce ? "1" : "0") + " grace=" + std::to_string(order.graceLeftMs);
}

bool ParseStartOrder(const std::string& line, StartOrder& order)
{
    std::map<std::string, std::string> words;
    if (!ParseWords(line, words) || words.size() != 2)
        return false;
    StartOrder parsed;
    if (!ParseFlag(words["lock"], parsed.lockAtOnce) || !ParseMs(words["grace"], parsed.graceLeftMs))
        return false;
    order = parsed;
    return true;
}

}  // namespace service
