// The service's settings pipe: the one writer of the settings file and the access logs where
// the service is installed.
#pragma once

#include <string>

namespace service {

// Makes the data folder with its access list (and a first settings file from the program's
// folder when it has none), then serves the settings pipe on threads of its own for the rest
// of the process's life.
void StartSettingsServer(const std::string& programDirectory);

}  // namespace service
