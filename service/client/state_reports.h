// vardex.exe's side of the reports: a line to the service at each change of its state. The
// grace left goes with the change to run-out hours; its countdown is no change, since the
// service fixes the end from the first word of it.
#pragma once

#include "service/protocol.h"

namespace service {

class StateReports {
public:
    // True, with the report to send in toSend, when state differs from the last one sent.
    bool Next(const ClientReport& state, ClientReport& toSend);

private:
    bool sent_ = false;
    ClientReport last_;
};

}  // namespace service
