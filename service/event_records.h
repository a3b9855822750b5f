// What the service writes to the Application event log, by what happened: each record has a
// fixed id, a type and the insertion strings of its message in the message table
// (service/program/vardex_events.mc, which keeps the same ids). Portable: the supervisor, the
// password guard and the settings service name the record, and a writer renders it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace service {

// The event source's key under HKEY_LOCAL_MACHINE, as the setup program writes it.
inline constexpr char kEventSourceKey[] = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\Vardex";
// Error, warning and information.
constexpr std::int32_t kEventTypesSupported = 7;

enum class EventType { Error, Warning, Information };

enum class EventId : unsigned {
    UnlockDenied = 1000,
    UnlockPermitted = 1001,
    LockStarted = 1002,
    HoursRanOut = 1003,
    LoggedOffForHours = 1004,
    ShutDownForHours = 1005,
    CopyRestarted = 1006,
    RestartLimitReached = 1007,
    SettingsApplied = 1008,
    SettingsRefused = 1009,
    GuessingThrottled = 1010,
    MoreTimeGranted = 1011,
    // The service's own troubles (a file, a pipe, a call Windows refused), in its own words.
    ServiceError = 1100,
    ServiceWarning = 1101,
};

// Each id's type and how many insertion strings its message takes.
struct EventDefinition {
    EventId id;
    EventType type;
    unsigned strings;
};
const std::vector<EventDefinition>& EventDefinitions();

// Whom a record is about: the name Windows gives the account, and its profile (its settings
// section: a SID, or the profile's name on Windows 9x).
struct EventAccount {
    std::string name;
    std::string profile;
};

struct EventRecord {
    EventId id = EventId::ServiceError;
    EventType type = EventType::Error;
    // The account's SID as text; empty for a record about no account.
    std::string sid;
    std::vector<std::string> strings;
};

using EventSink = std::function<void(const EventRecord&)>;

// A record about an account: its name and profile first, then what the id's message adds.
EventRecord AccountRecord(EventId id, const EventAccount& who, std::vector<std::string> more = {});
// The service's own trouble, Error or Warning.
EventRecord ProblemRecord(EventType type, std::string text);

// The event source's key, naming messageFile (the program that carries the message table) as
// the file of its messages: true when both values are in place.
bool RegisterEventMessages(platform::Registry& registry, const std::string& messageFile);

}  // namespace service
