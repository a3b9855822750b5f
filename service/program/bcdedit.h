// The system's bcdedit.exe run by the service for the Admin page's boot options.
#pragma once

#include <string>
#include <vector>

namespace service {

// bcdedit from the system folder, never from PATH (Sysnative from a 32-bit service on 64-bit
// Windows, where System32 would be redirected); "" when the folder is not known.
std::string BcdeditPath();

// Runs it with these arguments and no window: its exit code and what it printed (standard
// output and error); -1 when it could not be started or did not end within a minute.
int RunBcdedit(const std::vector<std::string>& arguments, std::string& output);

}  // namespace service
