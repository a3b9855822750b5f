// The access log over the in-memory file system: the line, the check box, failures, the page.
#include "config/access_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "service/settings_service.h"
#include "store/line_codec.h"
#include "tests/support/calendar.h"
#include "tests/support/memory_files.h"

namespace {

using Lines = std::vector<std::string>;

const std::string kLog = "C:\\Vardex\\alice.log";

// The separators go inside the date and inside the time; the single space between the two halves
// is fixed. The year is padded to four digits, so 987 becomes 0987.
TEST(LogTimeStamp, DayMonthYearHourMinuteSecondZeroPadded)
{
    struct Case {
        platform::SystemTime time;
        char date;
        char time_;
        const char* expected;
    };
    const Case cases[] = {
        {Calendar(2001, 12, 25, 8, 30, 5), '/', ':', "25/12/2001 08:30:05"},
        {Calendar(2001, 12, 25, 8, 30, 5), '.', ':', "25.12.2001 08:30:05"},
        {Calendar(2001, 12, 25, 8, 30, 5), '.', '.', "25.12.2001 08.30.05"},
        {Calendar(2001, 12, 25, 8, 30, 5), '-', ':', "25-12-2001 08:30:05"},
        {Calendar(987, 1, 2, 0, 0, 0), '/', ':', "02/01/0987 00:00:00"},
        {Calendar(9999, 12, 31, 23, 59, 59, 999), '/', ':', "31/12/9999 23:59:59"},  // milliseconds dropped
    };
    for (const Case& c : cases)
        EXPECT_EQ(config::LogTimeStamp(c.time, c.date, c.time_), c.expected);
}

// CR LF counts as one line end, while LF CR counts as two, so "one\n\rtwo" has an empty line in
// the middle. An end at the very end of the text adds no further line: "one\r" is one line. In
// "one\r\r\n" the first CR ends "one" and the CR LF pair ends an empty second line.
TEST(SplitLines, EndsALineAtCrLfLoneCrOrLoneLf)
{
    struct Case {
        const char* text;
        Lines lines;
    };
    const Case cases[] = {
        {"", {}},
        {"one", {"one"}},
        {"one\r\ntwo\r\n", {"one", "two"}},
        {"one\r\ntwo", {"one", "two"}},
        {"one\rtwo\nthree", {"one", "two", "three"}},
        {"one\n\rtwo", {"one", "", "two"}},
        {"one\r\n\r\ntwo", {"one", "", "two"}},
        {"\r\n", {""}},
        {"one\r", {"one"}},
        {"one\r\r\n", {"one", ""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(config::SplitLines(c.text), c.lines) << '"' << c.text << '"';
}

struct Box {
    std::string text;
    std::string caption;
    unsigned flags;
    // EXPECT_EQ on whole vectors of boxes needs this, so those tests also fail on an extra box, a
    // missing one or a changed order.
    bool operator==(const Box& o) const { return text == o.text && caption == o.caption && flags == o.flags; }
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Box.
// Without it a failed comparison would print raw bytes.
void PrintTo(const Box& b, std::ostream* os)
{
    *os << "{\"" << b.text << "\", \"" << b.caption << "\", " << b.flags << "}";
}

// A log file that is there but cannot be read, as one locked by another program.
class LockedFiles : public test_support::MemoryFiles {
public:
    // Writing and attribute queries are inherited unchanged, so a file put here exists for the
    // log, and the failure comes when its content is asked for. 32 is the Windows sharing
    // violation.
    std::string ReadAll(const std::string& path) override { throw platform::FileError(32, path); }
};

// Fixture that stands in for the window, the clock and the regional settings. Tests change its
// members between calls and then look at what the log did to the files, the boxes and the log
// field.
class AccessLogTest : public ::testing::Test {
protected:
    // The callbacks capture this and read the members when they are called, so a test can change
    // the clock, the separators or the answer after the log was built. The fixture must therefore
    // outlive any log made from this environment.
    config::AccessLogEnvironment Environment(platform::FileSystem& fs)
    {
        config::AccessLogEnvironment env;
        env.logFileName = kLog;
        env.files = fs;
        env.now = [this] { return now; };
        env.dateSeparator = [this] { return dateSeparator; };
        env.timeSeparator = [this] { return timeSeparator; };
        // Every box gets the same answer, the question before clearing as well as an error report.
        env.messageBox = [this](const std::string& text, const std::string& caption, unsigned flags) {
            boxes.push_back({text, caption, flags});
            return answer;
        };
        env.showLogLines = [this](const Lines& lines) { shownLog.push_back(lines); };
        return env;
    }

    // Logging is off by default, which LoggingOffLeavesNoFileAndTouchesNone relies on. The log
    // sees later changes to this record, so tests switch logging on after construction.
    config::Settings record;
    test_support::MemoryFiles files;
    platform::SystemTime now = Calendar(2001, 12, 25, 8, 30, 5);
    char dateSeparator = '/';
    char timeSeparator = ':';
    int answer = config::kIdOk;
    std::vector<Box> boxes;
    std::vector<Lines> shownLog;  // every content the log field was given, in order
    // Members are initialized in the order they are declared, and this initializer uses record and
    // files, so it has to come after them.
    config::AccessLog log{record, Environment(files)};
};

TEST_F(AccessLogTest, LineFollowsTheUsersSeparators)
{
    struct Case {
        char date, time;
        const char* line;
    };
    const Case cases[] = {
        {'/', ':', "25/12/2001 08:30:05 Access Denied\r\n"},
        {'.', ':', "25.12.2001 08:30:05 Access Denied\r\n"},
        {'.', '.', "25.12.2001 08.30.05 Access Denied\r\n"},
    };
    record.logFile = true;
    for (const Case& c : cases) {
        // Starts the case with an empty file; otherwise the second case would find the first one's
        // line above its own.
        files.Put(kLog, "");
        dateSeparator = c.date;
        timeSeparator = c.time;
        log.WriteLogLine("Access Denied");
        EXPECT_EQ(files.Content(kLog), c.line);
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AccessLogTest, LoggingOffLeavesNoFileAndTouchesNone)
{
    log.WriteLogLine("Access Denied");
    EXPECT_FALSE(files.Exists(kLog));

    files.Put(kLog, "old\r\n");
    log.WriteLogLine("Access Permitted");
    EXPECT_EQ(files.Content(kLog), "old\r\n");
    // Not even a look at the attributes is allowed while logging is off. The test's own Put,
    // Exists and Content are expected to leave no trace in this list.
    EXPECT_TRUE(files.Calls().empty());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AccessLogTest, FirstLineCreatesTheFileLaterLinesGoBelow)
{
    record.logFile = true;
    log.WriteLogLine("Access Denied");
    EXPECT_EQ(files.Content(kLog), "25/12/2001 08:30:05 Access Denied\r\n");

    // Moving the clock between two lines of the same log shows that the time is taken when a line
    // is written, not when the log is built.
    now = Calendar(2001, 12, 25, 8, 31, 0);
    log.WriteLogLine("Access Permitted");
    EXPECT_EQ(files.Content(kLog), "25/12/2001 08:30:05 Access Denied\r\n25/12/2001 08:31:00 Access Permitted\r\n");
    EXPECT_TRUE(boxes.empty());
}

// The check box counts as it stands, applied or not.
TEST_F(AccessLogTest, FollowsTheCheckBoxAtEachLine)
{
    const struct {
        bool on;
        const char* text;
    } attempts[] = {{true, "first"}, {false, "second"}, {true, "third"}, {false, "fourth"}};
    // One log object takes all four lines, and the clock stands still, so the texts alone tell
    // which lines got through. A line refused while the box is off is lost, not kept for later.
    for (const auto& a : attempts) {
        record.logFile = a.on;
        log.WriteLogLine(a.text);
    }
    EXPECT_EQ(files.Content(kLog), "25/12/2001 08:30:05 first\r\n25/12/2001 08:30:05 third\r\n");
}

TEST_F(AccessLogTest, FailedWriteIsReportedAndTheCallerGoesOn)
{
    struct Case {
        const char* name;
        bool exists;
        std::uint32_t attributes;
        // Error 5 leads to the same message as the read-only attribute, while 101 has a message of
        // its own.
        int createError;  // 0: creation works
        const char* message;
    };
    const Case cases[] = {
        {"read-only file", true, platform::kAttrReadOnly, 0, "File access denied"},
        {"directory refuses the new file", false, 0, 5, "File access denied"},
        {"disk full", false, 0, 101, "Disk full"},
    };
    record.logFile = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh disk for each case, so that neither a file nor an arranged failure carries over
        // into the next one.
        test_support::MemoryFiles disk;
        boxes.clear();
        if (c.exists)
            disk.Put(kLog, "old\r\n", c.attributes);
        if (c.createError)
            disk.FailCreate(kLog, c.createError);
        config::AccessLog failing(record, Environment(disk));

        EXPECT_NO_THROW(failing.WriteLogLine("Access Denied"));

        // Exactly one box: the message for the error, then the path in quotes.
        EXPECT_EQ(boxes, (std::vector<Box>{{std::string(c.message) + ": \"" + kLog + "\"", "Vardex", 0x10}}));
        EXPECT_EQ(disk.Exists(kLog), c.exists);
        // The old content must survive a refused write. Where creation failed there is no file,
        // and Content is expected to give an empty string.
        EXPECT_EQ(disk.Content(kLog), c.exists ? "old\r\n" : "");
    }
}

// Showing the page reads the file, and leaving it empties the field. The first visit happens with
// logging still off, so reading does not depend on the check box.
TEST_F(AccessLogTest, PageShowsTheLogReadAfreshAtEachVisit)
{
    files.Put(kLog, "one\r\ntwo\r\n");
    log.PageShown(true);
    EXPECT_EQ(shownLog, (std::vector<Lines>{{"one", "two"}}));

    record.logFile = true;
    log.WriteLogLine("three");
    EXPECT_EQ(shownLog.size(), 1u) << "a line written while the page shows waits for the next visit";

    log.PageShown(false);
    log.PageShown(true);
    // The empty entry in the middle comes from leaving the page; the third holds the line written
    // in between.
    EXPECT_EQ(shownLog, (std::vector<Lines>{{"one", "two"}, {}, {"one", "two", "25/12/2001 08:30:05 three"}}));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AccessLogTest, PageWithoutALogOrAnotherPageEmptiesTheLogField)
{
    log.PageShown(true);
    files.Put(kLog, "one\r\n");
    log.PageShown(false);
    EXPECT_EQ(shownLog, (std::vector<Lines>{{}, {}}));
    // The one query is from the first visit, which finds no file and so goes no further. Leaving
    // the page adds no call although the file exists by then.
    EXPECT_EQ(files.Calls(), std::vector<std::string>{"GetAttributes " + kLog}) << "another page reads nothing";
}

TEST_F(AccessLogTest, UnreadableLogIsReportedWithAnEmptyLogField)
{
    LockedFiles locked;
    locked.Put(kLog, "one\r\n");
    config::AccessLog page(record, Environment(locked));
    page.PageShown(true);
    // One empty content, as opposed to no content at all: the field was emptied once even though
    // reading failed.
    EXPECT_EQ(shownLog, std::vector<Lines>{{}});
    EXPECT_EQ(boxes, (std::vector<Box>{{"File is in use by another process: \"" + kLog + "\"", "Vardex", 0x10}}));
}

TEST_F(AccessLogTest, ClearAsksFirst)
{
    files.Put(kLog, "one\r\n");
    answer = 2;  // IDCANCEL: also Esc and the close box
    log.ClearLog();
    EXPECT_EQ(boxes, (std::vector<Box>{{"Clear LogFile?", "Confirmation", 0x21}}));
    // A cancelled question leaves the field untouched, so it goes on showing the log.
    EXPECT_TRUE(shownLog.empty());
    EXPECT_EQ(files.Content(kLog), "one\r\n");

    // The same log object asks again and now gets OK, because the callback reads the answer at the
    // time of the call.
    answer = config::kIdOk;
    log.ClearLog();
    EXPECT_EQ(shownLog, std::vector<Lines>{{}});
    EXPECT_FALSE(files.Exists(kLog));
}

TEST_F(AccessLogTest, ClearWithoutAFileOnlyEmptiesTheLogField)
{
    log.ClearLog();
    EXPECT_EQ(shownLog, std::vector<Lines>{{}});
    EXPECT_EQ(boxes.size(), 1u) << "the question, nothing else";
    EXPECT_TRUE(files.Paths().empty());
}

// Unlike a failed write, a failed deletion brings up no error box; the single box is the question.
// The field is emptied although the file stays.
TEST_F(AccessLogTest, UndeletableLogStaysWithoutAWord)
{
    files.Put(kLog, "one\r\n", platform::kAttrReadOnly);
    log.ClearLog();
    EXPECT_EQ(files.Content(kLog), "one\r\n");
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(shownLog, std::vector<Lines>{{}});
}

// Clearing writes no line of its own even with logging on, so the new file holds just the line
// that follows.
TEST_F(AccessLogTest, NextLineAfterClearStartsANewFile)
{
    files.Put(kLog, "one\r\ntwo\r\n");
    record.logFile = true;
    log.ClearLog();
    log.WriteLogLine("Access Permitted");
    EXPECT_EQ(files.Content(kLog), "25/12/2001 08:30:05 Access Permitted\r\n");
}

}  // namespace

namespace {

// The log through the Vardex service's request handler, run in this process for a peer.
class AccessLogThroughService : public AccessLogTest {
protected:
    // The window names alice's log whoever the peer is, so a test can let one account's session
    // act on another account's log.
    config::AccessLog Served(const service::Peer& peer)
    {
        serviceEnv.dataDirectory = "C:\\Vardex\\";
        serviceEnv.files = files;
        std::string settings;
        // The settings name carol as Admin, so neither alice nor bob holds that place in these
        // tests.
        for (const char* line : {"[]", "Admin=carol"})
            store::AppendLine(settings, line, store::Scrambling::Scrambled);
        files.Put("C:\\Vardex\\Vardex.dat", settings);
        config::AccessLogEnvironment env = Environment(files);
        env.logProfile = "alice";
        // Requests and answers pass as text through the real parser and formatter, so a line the
        // service cannot parse fails the test here. The peer is captured by value and does not
        // depend on the caller's argument.
        env.sendToService = [this, peer](const std::string& text) {
            service::Request request;
            EXPECT_TRUE(service::ParseRequest(text, request));
            return service::FormatAnswer(service::HandleSettingsRequest(peer, request, serviceEnv));
        };
        return config::AccessLog(record, env);
    }

    service::SettingsServiceEnvironment serviceEnv;
};

TEST_F(AccessLogThroughService, TheLineGoesToTheSendersOwnLog)
{
    record.logFile = true;
    Served({"alice", "alice", false}).WriteLogLine("Access Denied");
    EXPECT_EQ(files.Content(kLog), "25/12/2001 08:30:05 Access Denied\r\n");
    // Sent by bob's session, whatever log the window names, it lands in bob's.
    Served({"bob", "bob", false}).WriteLogLine("Access Permitted");
    EXPECT_EQ(files.Content(kLog), "25/12/2001 08:30:05 Access Denied\r\n");
    EXPECT_EQ(files.Content("C:\\Vardex\\bob.log"), "25/12/2001 08:30:05 Access Permitted\r\n");
    EXPECT_TRUE(boxes.empty());
}

// A refusal by the service is handled differently from a local deletion that fails: it gets an
// error box, and the field is not emptied.
TEST_F(AccessLogThroughService, ARefusedClearIsShownAndTheLogStays)
{
    files.Put(kLog, "one\r\n");
    Served({"bob", "bob", false}).ClearLog();
    EXPECT_EQ(files.Content(kLog), "one\r\n");
    // The first box is the question and the second the refusal. This stops the test before
    // boxes[1] is read from a shorter list.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[1].text.find("alice.log"), std::string::npos) << boxes[1].text;
    EXPECT_EQ(boxes[1].flags, config::kErrorBox);
    EXPECT_TRUE(shownLog.empty()) << "the log field keeps showing the log";

    Served({"alice", "alice", false}).ClearLog();
    EXPECT_FALSE(files.Exists(kLog));
    EXPECT_EQ(shownLog, std::vector<Lines>{{}});
}

}  // namespace
