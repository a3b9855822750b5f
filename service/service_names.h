// The names the service and vardex.exe share.
#pragma once

#include <string>

namespace service {

// One pipe per session: its access list names that session's user.
inline std::string PipeName(unsigned long sessionId)
{
    return "\\\\.\\pipe\\VardexService-" + std::to_string(sessionId);
}

}  // namespace service
