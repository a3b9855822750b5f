// Slows down guessing at the lock screen: after kFreeTries wrong passwords in a row every
// further try waits, kFirstWaitMs after the first of them and twice as long after each next
// one, up to kLongestWaitMs. The count lives as long as the program, across locks, and only
// the right password (the profile's or the administrator's) resets it.
#pragma once

#include <cstdint>
#include <functional>

namespace lock {

constexpr unsigned kFreeTries = 5;
constexpr std::uint64_t kFirstWaitMs = 30 * 1000;
constexpr std::uint64_t kLongestWaitMs = 15 * 60 * 1000;

// The wait that follows this many wrong passwords in a row: 0 up to kFreeTries - 1.
std::uint64_t WaitAfterFailures(unsigned failures);

class GuessThrottle {
public:
    // Milliseconds from any fixed start, never going back and not settable by anyone (a
    // program that could set it would end the wait).
    using Clock = std::function<std::uint64_t()>;

    // Without a clock: std::chrono::steady_clock (QueryPerformanceCounter on Windows), which
    // setting the system clock does not move.
    explicit GuessThrottle(Clock clock = {});

    // Milliseconds until a try may be checked; 0: now.
    std::uint64_t RemainingMs() const;
    bool Waiting() const { return RemainingMs() > 0; }
    unsigned Failures() const { return failures_; }

    // A checked try: wrong, or right.
    void Failed();
    void Succeeded();
    // A wait another counter decided (the Vardex service's), from now; the count stays.
    void Hold(std::uint64_t ms);

private:
    Clock clock_;
    unsigned failures_ = 0;
    std::uint64_t waitUntil_ = 0;
};

// The program's one throttle, shared by all its locks.
GuessThrottle& ProgramGuessThrottle();

}  // namespace lock
