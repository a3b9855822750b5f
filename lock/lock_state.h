// The lock state: what the configuration window feeds the lock screen while a lock runs. The
// running program owns one and passes it to the settings model and the working-hours monitor,
// which write it, and to each lock, which reads it. One thread uses it (the program has no other).
#pragma once

#include <string>

namespace lock {

struct LockState {
    // Date-time (days since 1899-12-30) of the main timer's latest tick; 0 before the first.
    double lastTickTime = 0;
    // The current profile's working hours have run out.
    bool timeExpired = false;
    // The administrator's password as stored, accepted besides the profile's own when not empty.
    std::string adminPassword;
    // The program's directory, ending in a path separator.
    std::string programDir;
};

}  // namespace lock
