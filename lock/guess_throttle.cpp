/*
 * Turns a run of wrong passwords into a deadline on a millisecond clock. RemainingMs only reads
 * that deadline; Failed, Succeeded and Hold set it, with 0 for no wait.
 */
#include "lock/guess_throttle.h"

#include <chrono>
#include <utility>

namespace lock {

std::uint64_t WaitAfterFailures(unsigned failures)
{
    if (failures < kFreeTries)
        return 0;
    std::uint64_t wait = kFirstWaitMs;
    // 5 failures give 30000 ms, 6 give 60000, and 10 reach 960000, cut to 900000. Stopping at the
    // limit also keeps a huge count from overflowing wait.
    for (unsigned n = kFreeTries; n < failures && wait < kLongestWaitMs; ++n)
        wait *= 2;
    return wait < kLongestWaitMs ? wait : kLongestWaitMs;
}

GuessThrottle::GuessThrottle(Clock clock) : clock_(std::move(clock))
{
    if (!clock_) {
        clock_ = [] {
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
        };
    }
}

std::uint64_t GuessThrottle::RemainingMs() const
{
    const std::uint64_t now = clock_();
    return now < waitUntil_ ? waitUntil_ - now : 0;
}

void GuessThrottle::Failed()
{
    // The count stops at its largest value, since wrapping to 0 would hand out free tries again.
    if (failures_ < ~0u)
        ++failures_;
    const std::uint64_t wait = WaitAfterFailures(failures_);
    waitUntil_ = wait ? clock_() + wait : 0;
}

void GuessThrottle::Succeeded()
{
    failures_ = 0;
    waitUntil_ = 0;
}

void GuessThrottle::Hold(std::uint64_t ms) { waitUntil_ = ms ? clock_() + ms : 0; }

GuessThrottle& ProgramGuessThrottle()
{
    static GuessThrottle throttle;
    return throttle;
}

}  // namespace lock
