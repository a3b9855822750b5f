/*
 * Works out how much time an account has left today and keeps the per-account ledger behind that
 * answer. UseClock turns successive clock readings into steps of use, the form DayUseBook::Add
 * takes, and the record Of returns is what TimeLeftToday weighs against the hours. The book reads
 * its file at the first Of; Add and Grant go through Of, so nothing is changed or saved before
 * that load.
 */
#include "service/day_use.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <utility>

namespace service {
namespace {

constexpr double kMsPerDay = 86'400'000.0;
constexpr std::int64_t kMinuteMs = 60'000;

std::int64_t UniversalMs(double dateTime) { return std::llround(dateTime * kMsPerDay); }

}  // namespace

std::int64_t TimeLeftToday(const config::WorkingHours& hours, double judgedNow, double universalNow, const DayUse& use)
{
    if (!hours.limited)
        return config::kNoEnd;
    const bool today = use.day == config::DayNumberOf(judgedNow);
    // A grant counts only on its own day, and one that has run out gives 0, not a negative time.
    const std::int64_t granted = today ? std::max<std::int64_t>(0, use.grantUntil - UniversalMs(universalNow)) : 0;
    std::int64_t window = config::WindowLeftMs(hours, judgedNow);
    // A grant can only lengthen the window: with 0 ms left and a grant ending in 15 minutes,
    // 900,000 ms remain.
    if (window != config::kNoEnd)
        window = std::max(window, granted);
    std::int64_t allowance = config::AllowanceMs(hours, judgedNow);
    // In minutes, an allowance of 120 with 30 granted and 140 used leaves 10.
    if (allowance != config::kNoEnd)
        allowance = std::max<std::int64_t>(0, allowance + (today ? use.grantedMs - use.usedMs : 0));
    if (window == config::kNoEnd)
        return allowance;
    if (allowance == config::kNoEnd)
        return window;
    return std::min(window, allowance);
}

std::int64_t UseClock::Elapsed(bool inUse, std::int64_t now)
{
    if (!inUse) {
        counting_ = false;
        return 0;
    }
    if (!counting_) {
        counting_ = true;
        since_ = now;
        return 0;
    }
    // With a limit of 5,000 ms, a jump from 1,000 to 9,000 yields 5,000; since_ still moves to
    // 9,000, so the excess is dropped for good. A reading below since_ yields 0.
    const std::int64_t step = std::clamp<std::int64_t>(now - since_, 0, maxStepMs_);
    since_ = now;
    return step;
}

DayUseBook::DayUseBook(platform::FileSystem& files, std::string fileName)
    : files_(files), fileName_(std::move(fileName))
{
}

void DayUseBook::Load()
{
    if (loaded_)
        return;
    loaded_ = true;
    std::string text;
    try {
        if (files_.GetAttributes(fileName_) == platform::kInvalidAttributes)
            return;
        text = files_.ReadAll(fileName_);
    } catch (const platform::FileError&) {
        return;
    }
    // "<section> <day> <used ms> <granted ms> <grant until>" a line; a damaged line counts nothing.
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string account;
        DayUse use;
        if (fields >> account >> use.day >> use.usedMs >> use.grantedMs >> use.grantUntil && use.usedMs >= 0 &&
            use.grantedMs >= 0) {
            uses_[account] = use;
            savedMinute_[account] = use.usedMs / kMinuteMs;
        }
    }
}

bool DayUseBook::Save()
{
    std::string text;
    for (const auto& [account, use] : uses_)
        text += account + " " + std::to_string(use.day) + " " + std::to_string(use.usedMs) + " " +
                std::to_string(use.grantedMs) + " " + std::to_string(use.grantUntil) + "\n";
    try {
        files_.WriteAll(fileName_, text);
    } catch (const platform::FileError&) {
        return false;
    }
    return true;
}

DayUse DayUseBook::Of(const std::string& account, long day)
{
    Load();
    const auto found = uses_.find(account);
    if (found == uses_.end() || found->second.day != day)
        return DayUse{day, 0, 0, 0};
    return found->second;
}

bool DayUseBook::Add(const std::string& account, long day, std::int64_t ms)
{
    // A space or line break in the name would break the file's fields apart when it is loaded
    // again.
    if (account.empty() || account.find_first_of(" \r\n") != std::string::npos || ms <= 0)
        return true;
    DayUse use = Of(account, day);
    use.usedMs += ms;
    uses_[account] = use;
    // From 59,000 ms, adding 2,000 reaches minute 1 and causes a write. Testing for inequality
    // also catches a new day, when the count falls back.
    const std::int64_t minute = use.usedMs / kMinuteMs;
    if (minute == savedMinute_[account])
        return true;
    savedMinute_[account] = minute;
    return Save();
}

bool DayUseBook::Grant(const std::string& account, long day, int minutes, double universalNow)
{
    if (account.empty() || account.find_first_of(" \r\n") != std::string::npos)
        return false;
    DayUse use = Of(account, day);
    use.grantedMs += minutes * kMinuteMs;
    // The later end wins: 30 minutes granted at 10:00 and 10 more at 10:05 still end at 10:30,
    // while the allowance gains all 40.
    use.grantUntil = std::max(use.grantUntil, UniversalMs(universalNow) + minutes * kMinuteMs);
    uses_[account] = use;
    return Save();
}

}  // namespace service
