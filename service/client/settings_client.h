// vardex.exe's end of the settings pipe, where the Vardex service is installed.
#pragma once

#include <string>

namespace service {

// Sends one request and returns the service's answer; std::runtime_error when the service
// cannot be reached or does not answer.
std::string SendSettingsRequest(const std::string& request);

// The Windows account name of this process's user, as the service learns it from the pipe.
std::string WindowsUserName();

}  // namespace service
