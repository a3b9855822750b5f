// The access log on real files, with the real clock and the separators of the user's locale.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "config/access_log.h"
#include "platform/local_time.h"
#include "platform/text.h"
#include "tests/support/temp_dir.h"

namespace {

using Lines = std::vector<std::string>;

// One message box the log asked for, kept instead of being shown.
struct Box {
    std::string text;
    std::string caption;
    unsigned flags;
};

platform::SystemTime Christmas2001()
{
    platform::SystemTime t;
    t.year = 2001;
    t.month = 12;
    t.day = 25;
    t.hour = 8;
    t.minute = 30;
    t.second = 5;
    return t;
}

// Runs the log on a real file in a temporary directory, while its message boxes and page contents
// are recorded. Tests adjust env first and then construct the AccessLog themselves.
class AccessLogOnWindows : public ::testing::Test {
protected:
    AccessLogOnWindows()
    {
        record.logFile = true;
        env.logFileName = path;
        // answer is read at each call, so a test can change the reply after the log has been made.
        env.messageBox = [this](const std::string& text, const std::string& caption, unsigned flags) {
            boxes.push_back({text, caption, flags});
            return answer;
        };
        env.showLogLines = [this](const Lines& lines) { shownLog.push_back(lines); };
    }

    // dir must stay declared before path, which is built from it during construction. It also goes
    // last, when the test's own handles and log are already gone.
    TempDir dir;
    const std::string path = dir.File("alice.log");
    config::Settings record;
    config::AccessLogEnvironment env;  // the real files, clock and locale
    int answer = IDOK;
    std::vector<Box> boxes;
    std::vector<Lines> shownLog;
};

// A fixed clock and fixed separators allow an exact comparison of bytes: one-digit parts are
// padded, as in 08 and 05, and each line ends with CR LF.
TEST_F(AccessLogOnWindows, LinesAreAppendedWithCrLf)
{
    env.now = Christmas2001;
    env.dateSeparator = [] { return '/'; };
    env.timeSeparator = [] { return ':'; };
    config::AccessLog log(record, env);
    log.WriteLogLine("Access Denied");
    log.WriteLogLine("Access Permitted");
    EXPECT_EQ(ReadFileBytes(path), "25/12/2001 08:30:05 Access Denied\r\n25/12/2001 08:30:05 Access Permitted\r\n");
    EXPECT_TRUE(boxes.empty());
}

// The line's own file handle is closed when WriteLogLine returns: another program may take it.
TEST_F(AccessLogOnWindows, NothingHoldsTheFileBetweenLines)
{
    config::AccessLog log(record, env);
    log.WriteLogLine("Access Denied");
    // Share mode 0 makes the open fail if another handle to the file is still open, so success
    // shows that the log has let go of it.
    const HANDLE exclusive = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(exclusive, INVALID_HANDLE_VALUE) << GetLastError();
    if (exclusive != INVALID_HANDLE_VALUE)
        CloseHandle(exclusive);
}

// Turns a broken-down time into one number of 100-nanosecond ticks, so that times compare
// correctly across minute, day and year changes. One second is 10,000,000 ticks.
long long Ticks(const SYSTEMTIME& t)
{
    FILETIME f;
    SystemTimeToFileTime(&t, &f);
    // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    return static_cast<long long>((static_cast<unsigned long long>(f.dwHighDateTime) << 32) | f.dwLowDateTime);
}

// The stamp is the local time of the write, to the second.
TEST_F(AccessLogOnWindows, StampIsTheLocalTimeOfTheWrite)
{
    env.dateSeparator = [] { return '/'; };
    env.timeSeparator = [] { return ':'; };
    config::AccessLog log(record, env);
    SYSTEMTIME before;
    GetLocalTime(&before);
    // The stamp has whole seconds only. A call starting at 08:30:05.600 writes 08:30:05, which
    // would count as earlier than its own start if the milliseconds stayed.
    before.wMilliseconds = 0;
    log.WriteLogLine("Access Denied");
    SYSTEMTIME after;
    GetLocalTime(&after);

    const std::string line = ReadFileBytes(path);
    SYSTEMTIME stamp{};
    int d, mo, y, h, mi, s;
    char tail[32] = {};
    // Seven conversions: six numbers and the rest of the line up to the CR, spaces included. The
    // limit of 31 leaves room in tail for the terminator.
    ASSERT_EQ(std::sscanf(line.c_str(), "%2d/%2d/%4d %2d:%2d:%2d %31[^\r]", &d, &mo, &y, &h, &mi, &s, tail), 7) << line;
    // sscanf would also accept one-digit parts, so the length check is what proves the zero
    // padding.
    EXPECT_EQ(line.size(), std::string("dd/mm/yyyy hh:nn:ss Access Denied\r\n").size());
    stamp.wDay = static_cast<WORD>(d);
    stamp.wMonth = static_cast<WORD>(mo);
    stamp.wYear = static_cast<WORD>(y);
    stamp.wHour = static_cast<WORD>(h);
    stamp.wMinute = static_cast<WORD>(mi);
    stamp.wSecond = static_cast<WORD>(s);
    EXPECT_LE(Ticks(before), Ticks(stamp)) << line;
    EXPECT_LE(Ticks(stamp), Ticks(after)) << line;
}

// Wine run as root writes into read-only files (the native tests cover those); a file another
// program holds and a directory in the file's place fail here as on Windows.
TEST_F(AccessLogOnWindows, FailedWriteIsReportedAndTheCallerGoesOn)
{
    config::AccessLog log(record, env);

    WriteFileBytes(path, "old\r\n");
    // Share mode 0 keeps every other open out until the handle is closed, which is how a file in
    // use looks to the log.
    const HANDLE held =
        CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_NO_THROW(log.WriteLogLine("Access Denied"));
    CloseHandle(held);
    EXPECT_EQ(ReadFileBytes(path), "old\r\n");

    ASSERT_TRUE(DeleteFileA(path.c_str()));
    // A directory of the same name makes opening the log fail with access denied, a different
    // error from the sharing failure above.
    ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr));
    EXPECT_NO_THROW(log.WriteLogLine("Access Denied"));
    RemoveDirectoryA(path.c_str());

    // One box for each failed write, in order, each with the message for its own cause.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "File is in use by another process: \"" + path + "\"");
    EXPECT_EQ(boxes[1].text, "File access denied: \"" + path + "\"");
    for (const Box& box : boxes) {
        EXPECT_EQ(box.caption, "Vardex");
        EXPECT_EQ(box.flags, unsigned{MB_OK | MB_ICONERROR});
    }
}

// The log does not create missing directories; the write fails and the box names the full path.
TEST_F(AccessLogOnWindows, MissingDirectoryIsReported)
{
    env.logFileName = dir.File("gone\\alice.log");
    config::AccessLog log(record, env);
    log.WriteLogLine("Access Denied");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Path not found: \"" + env.logFileName + "\"");
}

// The separators as the control panel sets them, put back afterwards.
class ScopedSeparators {
public:
    // Saves both separators before changing either. If the date cannot be set, the time is not
    // tried and Ok() is false; the destructor writes the saved values back in either case.
    ScopedSeparators(const char* date, const char* time)
    {
        GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDATE, savedDate_, sizeof savedDate_);
        GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STIME, savedTime_, sizeof savedTime_);
        ok_ = SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDATE, date) != 0 &&
              SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STIME, time) != 0;
    }
    ~ScopedSeparators()
    {
        SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDATE, savedDate_);
        SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STIME, savedTime_);
    }
    ScopedSeparators(const ScopedSeparators&) = delete;
    ScopedSeparators& operator=(const ScopedSeparators&) = delete;
    bool Ok() const { return ok_; }

private:
    // The initial values are what gets written back if reading the current setting fails.
    char savedDate_[8] = "/";
    char savedTime_[8] = ":";
    bool ok_;
};

TEST_F(AccessLogOnWindows, SeparatorsComeFromTheUsersLocaleAtEachLine)
{
    struct Case {
        const char* date;
        const char* time;
        const char* line;
    };
    const Case cases[] = {
        {"/", ":", "25/12/2001 08:30:05 Access Denied\r\n"},
        {".", ":", "25.12.2001 08:30:05 Access Denied\r\n"},
        {".", ".", "25.12.2001 08.30.05 Access Denied\r\n"},
        {"-", ":", "25-12-2001 08:30:05 Access Denied\r\n"},
    };
    env.now = Christmas2001;
    config::AccessLog log(record, env);  // made once: the locale is read at each line
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.date) + " " + c.time);
        // Lives for one round of the loop, so the user's separators return before the next case
        // and also when an assertion leaves the test early.
        ScopedSeparators locale(c.date, c.time);
        ASSERT_TRUE(locale.Ok());
        EXPECT_EQ(platform::LocaleDateSeparator(), c.date[0]);
        EXPECT_EQ(platform::LocaleTimeSeparator(), c.time[0]);
        // Lines are appended, so the previous case's line has to go for the file to hold just this
        // one.
        DeleteFileA(path.c_str());
        log.WriteLogLine("Access Denied");
        EXPECT_EQ(ReadFileBytes(path), c.line);
    }
}

// The sample mixes CR LF, a lone CR and a lone LF, and each ends a line; the final CR LF adds no
// empty line.
TEST_F(AccessLogOnWindows, PageReadsTheWholeFile)
{
    WriteFileBytes(path, "one\r\ntwo\rthree\nfour\r\n");
    config::AccessLog log(record, env);
    log.PageShown(true);
    log.PageShown(false);
    DeleteFileA(path.c_str());
    log.PageShown(true);
    // Three calls, three lists: the file's lines when shown, an empty list when hidden, and an
    // empty list without a message box when the file does not exist.
    EXPECT_EQ(shownLog, (std::vector<Lines>{{"one", "two", "three", "four"}, {}, {}}));
    EXPECT_TRUE(boxes.empty());
}

// Unlike a missing file, a locked one produces a message box; the page still receives an empty
// list.
TEST_F(AccessLogOnWindows, LogHeldByAnotherProgramIsReportedOnThePage)
{
    WriteFileBytes(path, "one\r\n");
    const HANDLE held = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    config::AccessLog log(record, env);
    log.PageShown(true);
    CloseHandle(held);

    EXPECT_EQ(shownLog, std::vector<Lines>{{}});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "File is in use by another process: \"" + path + "\"");
    EXPECT_EQ(boxes[0].flags, unsigned{MB_OK | MB_ICONERROR});
}

TEST_F(AccessLogOnWindows, ClearDeletesTheFileAndTheNextLineStartsAnew)
{
    WriteFileBytes(path, "one\r\n");
    env.now = Christmas2001;
    env.dateSeparator = [] { return '/'; };
    env.timeSeparator = [] { return ':'; };
    config::AccessLog log(record, env);

    // Cancel is answered first to show that the file stays untouched. That question is boxes[0],
    // so the confirmed one checked below is boxes[1].
    answer = IDCANCEL;
    log.ClearLog();
    EXPECT_EQ(ReadFileBytes(path), "one\r\n");

    answer = IDOK;
    log.ClearLog();
    EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, "Clear LogFile?");
    EXPECT_EQ(boxes[1].caption, "Confirmation");
    EXPECT_EQ(boxes[1].flags, unsigned{MB_OKCANCEL | MB_ICONQUESTION});

    log.WriteLogLine("Access Permitted");
    EXPECT_EQ(ReadFileBytes(path), "25/12/2001 08:30:05 Access Permitted\r\n");
}

// answer is IDOK by default, so the clear is confirmed, but Windows refuses to delete a read-only
// file. No error box follows, and the page is still given an empty list.
TEST_F(AccessLogOnWindows, ReadOnlyLogSurvivesClearWithoutAWord)
{
    WriteFileBytes(path, "one\r\n");
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
    config::AccessLog log(record, env);
    log.ClearLog();
    EXPECT_EQ(ReadFileBytes(path), "one\r\n");
    EXPECT_EQ(boxes.size(), 1u) << "the question only";
    EXPECT_EQ(shownLog, std::vector<Lines>{{}});
}

}  // namespace
