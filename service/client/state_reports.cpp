/*
 * Compares only the three flags with the last state passed on, so graceLeftMs alone triggers
 * nothing and is sent as 0 unless hoursOut is set.
 */
#include "service/client/state_reports.h"

namespace service {

bool StateReports::Next(const ClientReport& state, ClientReport& toSend)
{
    if (sent_ && state.locked == last_.locked && state.hoursOut == last_.hoursOut && state.exiting == last_.exiting)
        return false;
    sent_ = true;
    last_ = state;
    toSend = state;
    if (!toSend.hoursOut)
        toSend.graceLeftMs = 0;
    return true;
}

}  // namespace service
