/*
 * Builds the records handed to an event sink and registers the source whose message file renders
 * them. AccountRecord takes its type from the definitions table, so callers choose just the id,
 * while ProblemRecord derives the id from the type it is given. Registration is separate and
 * touches nothing but the registry.
 */
#include "service/event_records.h"

#include <utility>

#include "store/identity.h"

namespace service {

const std::vector<EventDefinition>& EventDefinitions()
{
    using Id = EventId;
    using Type = EventType;
    // The number is the count of strings: 2 means name and profile alone, 3 means the caller must
    // pass one more to AccountRecord, which does not check it.
    static const std::vector<EventDefinition> definitions = {
        {Id::UnlockDenied, Type::Warning, 2},        {Id::UnlockPermitted, Type::Information, 2},
        {Id::LockStarted, Type::Information, 2},     {Id::HoursRanOut, Type::Warning, 2},
        {Id::LoggedOffForHours, Type::Warning, 2},   {Id::ShutDownForHours, Type::Warning, 2},
        {Id::CopyRestarted, Type::Warning, 3},       {Id::RestartLimitReached, Type::Error, 3},
        {Id::SettingsApplied, Type::Information, 3}, {Id::SettingsRefused, Type::Warning, 3},
        {Id::GuessingThrottled, Type::Warning, 3},   {Id::MoreTimeGranted, Type::Information, 3},
        {Id::ServiceError, Type::Error, 1},          {Id::ServiceWarning, Type::Warning, 1},
    };
    return definitions;
}

namespace {

EventType TypeOf(EventId id)
{
    for (const EventDefinition& definition : EventDefinitions())
        if (definition.id == id)
            return definition.type;
    // An id without a row in the table is reported as an error, so a new id needs its row there.
    return EventType::Error;
}

}  // namespace

EventRecord AccountRecord(EventId id, const EventAccount& who, std::vector<std::string> more)
{
    EventRecord record;
    record.id = id;
    record.type = TypeOf(id);
    // A Windows 9x profile has no SID; the record then names it only in its strings.
    if (store::IsSidText(who.profile))
        record.sid = who.profile;
    record.strings = {who.name, who.profile};
    for (std::string& text : more)
        record.strings.push_back(std::move(text));
    return record;
}

EventRecord ProblemRecord(EventType type, std::string text)
{
    EventRecord record;
    // Information has no id of its own here: whatever is not Error becomes a ServiceWarning of
    // type Warning.
    record.id = type == EventType::Error ? EventId::ServiceError : EventId::ServiceWarning;
    record.type = type == EventType::Error ? EventType::Error : EventType::Warning;
    record.strings = {std::move(text)};
    return record;
}

bool RegisterEventMessages(platform::Registry& registry, const std::string& messageFile)
{
    registry.SetRootKey(platform::RootKey::LocalMachine);
    if (!registry.OpenKey(kEventSourceKey, platform::KeyOpening::CreateIfMissing))
        return false;
    // Expandable, as the setup program writes it: the event viewer expands it when it reads.
    const bool written = registry.WriteExpandString("EventMessageFile", messageFile) &&
                         registry.WriteInteger("TypesSupported", kEventTypesSupported);
    // Reached whether or not the writes worked, so the opened key is closed either way; a failed
    // first write skips the second.
    registry.CloseKey();
    return written;
}

}  // namespace service
