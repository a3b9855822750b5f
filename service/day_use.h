// Each account's use of the PC today, counted by the service, and the more time an
// administrator granted it at the lock: what a daily allowance and the hours' end are judged
// against. Kept in a file of the data folder ("day-use.txt") so that a restart of vardex.exe,
// the service or Windows loses at most the last minute's count.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "config/working_hours.h"
#include "platform/files.h"

namespace service {

// Only SYSTEM and administrators may read or write it, as the other state files.
inline constexpr char kDayUseSecurity[] = "D:P(A;;FA;;;SY)(A;;FA;;;BA)";

struct DayUse {
    long day = 0;                 // in the hours' zone (config::DayNumberOf)
    std::int64_t usedMs = 0;      // counted while the session was in front, unlocked and awake
    std::int64_t grantedMs = 0;   // added to the day's allowance
    std::int64_t grantUntil = 0;  // universal ms (config date-time * day) the window is held open to
};

// Milliseconds left today: of the window (or a grant past its end) and of the allowance,
// whichever ends first; 0 when the time is out, config::kNoEnd without an end. universalNow
// and the grant in the same universal date-time.
std::int64_t TimeLeftToday(const config::WorkingHours& hours, double judgedNow, double universalNow, const DayUse& use);

// The use between two judgements of a session: the awake clock's advance while the session
// is in use, never more than maxStepMs at a time (a service that stalled saw nothing of it).
class UseClock {
public:
    explicit UseClock(std::int64_t maxStepMs) : maxStepMs_(maxStepMs) {}
    std::int64_t Elapsed(bool inUse, std::int64_t now);

private:
    std::int64_t maxStepMs_;
    bool counting_ = false;
    std::int64_t since_ = 0;
};

class DayUseBook {
public:
    DayUseBook(platform::FileSystem& files, std::string fileName);

    // The account's use on that day: nothing for another day than the one kept.
    DayUse Of(const std::string& account, long day);
    // Counts use; written out at each whole minute of it. False when the file could not be
    // written (the count goes on in memory).
    bool Add(const std::string& account, long day, std::int64_t ms);
    // An administrator's grant of more time: to the day's allowance, and the window held open
    // until universalNow plus the minutes. Written at once.
    bool Grant(const std::string& account, long day, int minutes, double universalNow);

private:
    void Load();
    bool Save();

    platform::FileSystem& files_;
    std::string fileName_;
    bool loaded_ = false;
    std::map<std::string, DayUse> uses_;
    std::map<std::string, std::int64_t> savedMinute_;
};

}  // namespace service
