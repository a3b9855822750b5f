// The service's settings pipe (names::kSettingsPipe): the one writer of the settings file and
// the access logs where the service is installed. One request per connection, applied one at a
// time; at most RequestLimits' clients served at once, each for at most its time-out.
#pragma once

#include <mutex>
#include <string>

#include "service/program/pipe_server.h"
#include "service/settings_service.h"

namespace service {

// SYSTEM, and every signed-in user to read and write requests: FILE_GENERIC_READ,
// FILE_WRITE_DATA and FILE_WRITE_ATTRIBUTES, without FILE_CREATE_PIPE_INSTANCE, so no user can
// serve an instance of this pipe.
inline constexpr char kSettingsPipeSecurity[] = "D:P(A;;GA;;;SY)(A;;0x12018b;;;AU)";

class SettingsPipe {
public:
    // env: the data folder and how a user's profile is found. writes: held while a request is
    // applied; whoever else writes the settings file holds it too.
    SettingsPipe(std::string pipeName, SettingsServiceEnvironment env, std::mutex& writes, RequestLimits limits = {});

    // False, with GetLastError(), when the pipe could not be made.
    bool Start() { return server_.Start(); }
    // Joins every thread; a request being applied is finished first.
    void Stop() { server_.Stop(); }

private:
    std::string Respond(HANDLE pipe, const std::string& request);

    const SettingsServiceEnvironment env_;
    std::mutex& writes_;
    RequestPipeServer server_;
};

}  // namespace service
