// The service's event records: the ids and insertion strings the C++ names against the message
// table's source, each record's SID and strings, and the event source's key.
#include "service/event_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/memory_registry.h"

namespace {

using service::EventId;
using service::EventType;

// Both counters start at zero, so a message whose text has no %n compares equal to a definition
// that takes no strings.
struct Message {
    unsigned id = 0;
    unsigned strings = 0;  // the highest %n in its text
};

// The .mc as windmc reads it: "MessageId=" starts a message, its text runs to a lone ".".
std::vector<Message> MessagesOf(const std::string& path)
{
    // A path that cannot be opened raises no error here: the first getline fails and the list
    // comes back empty. The size check in the test then reports it, as long as the service defines
    // some ids.
    std::ifstream in(path);
    std::vector<Message> messages;
    std::string line;
    bool inText = false;
    while (std::getline(in, line)) {
        // A text-mode stream may leave the carriage return of a CRLF line in place. With it the
        // end mark would read ".\r", never match ".", and the rest of the file would be swallowed
        // as one text.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The text state is tested before the keywords, so a line of message text that begins with
        // "MessageId=" does not start another message.
        if (inText) {
            if (line == ".") {
                inText = false;
                continue;
            }
            // Keeps the highest digit, not the number of inserts: "%1 was refused, see %3" gives
            // 3. The range starts at 1, so "%0" and letter escapes such as "%n" do not count, and
            // only one digit is read. A "MessageId=" line must have come before, because back()
            // needs an element.
            for (std::size_t at = line.find('%'); at != std::string::npos; at = line.find('%', at + 1))
                if (at + 1 < line.size() && line[at + 1] >= '1' && line[at + 1] <= '9')
                    messages.back().strings = std::max(messages.back().strings, unsigned(line[at + 1] - '0'));
        } else if (line.rfind("MessageId=", 0) == 0) {
            // Ten is the length of "MessageId=". std::stoul throws when no number follows, which
            // fails the test.
            messages.push_back({static_cast<unsigned>(std::stoul(line.substr(10))), 0});
        } else if (line.rfind("Language=", 0) == 0) {
            inText = true;
        }
    }
    return messages;
}

TEST(EventRecords, TheMessageTableHasEveryIdWithItsStringsAndNoOther)
{
    const std::vector<Message> messages = MessagesOf(VARDEX_EVENT_MESSAGES);
    const auto& definitions = service::EventDefinitions();
    // ASSERT rather than EXPECT, because the loop indexes both lists with the same i. The
    // comparison is by position, so the definitions must stand in the order of the message source.
    ASSERT_EQ(messages.size(), definitions.size());
    for (std::size_t i = 0; i < messages.size(); ++i) {
        EXPECT_EQ(messages[i].id, static_cast<unsigned>(definitions[i].id)) << "message " << i;
        EXPECT_EQ(messages[i].strings, definitions[i].strings) << "message " << messages[i].id;
    }
}

TEST(EventRecords, AnAccountsRecordCarriesItsSidNameAndProfileFirst)
{
    struct Case {
        const char* what;
        service::EventAccount who;
        EventId id;
        std::vector<std::string> more;
        EventType type;
        std::string sid;
    };
    const Case cases[] = {
        {"an account",
         {"PC\\alice", "S-1-5-21-1-2-3-1001"},
         EventId::UnlockDenied,
         {},
         EventType::Warning,
         "S-1-5-21-1-2-3-1001"},
        {"a Windows 9x profile", {"alice", "alice"}, EventId::UnlockPermitted, {}, EventType::Information, ""},
        {"an account Windows cannot name",
         {"", "S-1-5-21-1-2-3-1002"},
         EventId::RestartLimitReached,
         {"vardex.exe ended 6 times within a minute"},
         EventType::Error,
         "S-1-5-21-1-2-3-1002"},
    };
    for (const Case& c : cases) {
        const service::EventRecord record = service::AccountRecord(c.id, c.who, c.more);
        EXPECT_EQ(record.id, c.id) << c.what;
        EXPECT_EQ(record.type, c.type) << c.what;
        // The profile becomes the record's SID only when it is one: "S-1-5-21-1-2-3-1001" is
        // carried over, while the Windows 9x profile "alice" leaves the SID empty.
        EXPECT_EQ(record.sid, c.sid) << c.what;
        // Name and profile come first even when empty, so later inserts keep their numbers. The
        // account without a name yields "", its SID and the restart text, which stays the third
        // string.
        std::vector<std::string> strings = {c.who.name, c.who.profile};
        strings.insert(strings.end(), c.more.begin(), c.more.end());
        EXPECT_EQ(record.strings, strings) << c.what;
    }
    // A problem record belongs to no account, hence the empty SID. Its type alone picks the id,
    // ServiceWarning here and ServiceError below.
    const service::EventRecord problem = service::ProblemRecord(EventType::Warning, "The pipe could not be made.");
    EXPECT_EQ(problem.id, EventId::ServiceWarning);
    EXPECT_EQ(problem.sid, "");
    EXPECT_EQ(problem.strings, std::vector<std::string>{"The pipe could not be made."});
    EXPECT_EQ(service::ProblemRecord(EventType::Error, "x").id, EventId::ServiceError);
}

TEST(EventRecords, TheSourcesKeyNamesTheProgramAsItsMessageFile)
{
    MemoryRegistry registry;
    const auto machine = platform::RootKey::LocalMachine;
    const char kKey[] = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\Vardex";
    // A key left by an earlier place of the program is brought to this one.
    registry.SetExpandString(machine, kKey, "EventMessageFile", "D:\\Old\\VardexService.exe");
    ASSERT_TRUE(service::RegisterEventMessages(*registry.NewObject(), "C:\\Program Files\\Vardex\\VardexService.exe"));
    const auto file = registry.GetValue(machine, kKey, "EventMessageFile");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->kind, platform::ValueKind::ExpandString);
    EXPECT_EQ(file->data, MemoryRegistry::StringBytes("C:\\Program Files\\Vardex\\VardexService.exe"));
    const auto types = registry.GetValue(machine, kKey, "TypesSupported");
    ASSERT_TRUE(types);
    EXPECT_EQ(types->kind, platform::ValueKind::Integer);
    EXPECT_EQ(types->data, MemoryRegistry::IntegerBytes(7));
    // Counts keys still open in the in-memory registry, so a key left open by the registration
    // would show here.
    EXPECT_EQ(registry.OpenKeyCount(), 0);

    MemoryRegistry denied;
    // The denial is on the parent key, and the source's key below it must be out of reach too. The
    // failure comes back as false, not as an exception.
    denied.DenyAccess(machine, "SYSTEM\\CurrentControlSet\\Services\\EventLog");
    EXPECT_FALSE(service::RegisterEventMessages(*denied.NewObject(), "C:\\VardexService.exe"));
}

}  // namespace
