// One record of each id through the service's writer, for event_trace.sh to find in Wine's
// trace: the strings "<string N of ID>", and an account's SID on the records about one.
#include <string>

#include "service/program/event_log.h"

int main()
{
    for (const service::EventDefinition& definition : service::EventDefinitions()) {
        const std::string id = std::to_string(static_cast<unsigned>(definition.id));
        service::EventRecord record;
        record.id = definition.id;
        record.type = definition.type;
        if (definition.strings > 1)
            record.sid = "S-1-5-21-0-0-0-1000";
        for (unsigned i = 1; i <= definition.strings; ++i)
            record.strings.push_back("<string " + std::to_string(i) + " of " + id + ">");
        service::WriteEvent(record);
    }
    return 0;
}
