// The service's one record: the Application event log, where administrators look.
#pragma once

#include <string>

namespace service {

enum class EventKind { Error, Warning };

// Writes one entry of the service's event source.
void RecordEvent(EventKind kind, const std::string& text);

// The system's own words for a Win32 error code ("Access is denied", without the full stop), or
// "error N" where the system has none.
std::string ErrorText(unsigned long code);

}  // namespace service
