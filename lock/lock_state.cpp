/*
 * Defines the namespace's four variables, which start as zero, false or empty.
 */
#include "lock/lock_state.h"

namespace lock {

double LastTickTime = 0;
bool TimeExpired = false;
std::string AdminPassword;
std::string ProgramDir;

}  // namespace lock
