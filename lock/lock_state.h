// The shared lock state: what the configuration window feeds the lock screen while a lock runs.
// One thread reads and writes these (the program has no other).
#pragma once

#include <string>

namespace lock {

// Date-time (days since 1899-12-30) of the main timer's latest tick; 0 before the first.
extern double LastTickTime;
// The current profile's working hours have run out.
extern bool TimeExpired;
// The administrator's password, accepted besides the profile's own when not empty.
extern std::string AdminPassword;
// The program's directory, ending in a path separator.
extern std::string ProgramDir;

}  // namespace lock
