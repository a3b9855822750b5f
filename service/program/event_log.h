// The service's records in the Application event log, where administrators look: the source
// "Vardex", whose messages are the table this program carries.
#pragma once

#include <string>

#include "service/event_records.h"

namespace service {

// Writes one record: its id, type, the account's SID and its strings.
void WriteEvent(const EventRecord& record);

// The service's own trouble, in its own words.
void RecordProblem(EventType type, const std::string& text);

// The event source's key names this program as the file of its messages: true when it does.
bool RegisterThisProgramsMessages();

// The system's own words for a Win32 error code ("Access is denied", without the full stop), or
// "error N" where the system has none.
std::string ErrorText(unsigned long code);

}  // namespace service
