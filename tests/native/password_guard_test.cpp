// The service's password checks over an in-memory file system and a clock the test moves: the
// guessing count per account, kept in its file across a restart of the service, the log lines,
// and the upgrade of a cheaper stored form by the right password.
#include "service/password_guard.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lock/guess_throttle.h"
#include "store/line_codec.h"
#include "store/password_store.h"
#include "store/settings_file.h"
#include "tests/support/memory_files.h"
#include "tests/support/scrambled_text.h"

namespace {

using Kind = service::CheckAnswer::Kind;
using Lines = std::vector<std::string>;
using test_support::Scrambled;

const std::string kDir = "C:\\ProgramData\\Vardex\\";
const std::string kFile = kDir + "Vardex.dat";
const std::string kGuesses = kDir + service::kGuessFile;
constexpr unsigned kFast = 3;

std::string Read(const std::string& content, const std::string& section, const std::string& key)
{
    test_support::MemoryFiles files;
    files.Put(kFile, content);
    store::SettingsFile store(kFile, store::Scrambling::Scrambled, files);
    std::string value;
    store.ReadString(section, key, value);
    return value;
}

class GuardFixture : public ::testing::Test {
protected:
    test_support::MemoryFiles files;
    std::uint64_t now = 1'000'000;
    std::vector<std::string> written;
    std::vector<service::EventRecord> records;
    std::unique_ptr<service::PasswordGuard> guard;

    GuardFixture()
    {
        // alice: hashed at today's cost, logging on; bob: plain text from an older file, no
        // logging; carol: the administrator, never saved, on the ".Default" options (no
        // logging); dave: no password; erin: never saved either.
        files.Put(kFile, Scrambled({"[]",
                                    "Admin=carol",
                                    "[.Default]",
                                    "LogFile=0",
                                    "[alice]",
                                    "ProfileName=alice",
                                    "LockPwd=" + store::HashPassword("a", kFast),
                                    "LogFile=1",
                                    "[bob]",
                                    "ProfileName=bob",
                                    "LockPwd=b",
                                    "LogFile=0",
                                    "[carol]",
                                    "LockPwd=c",
                                    "LogFile=1",
                                    "[dave]",
                                    "ProfileName=dave",
                                    "LogFile=1",
                                    "[erin]",
                                    "LockPwd=e"}));
        Restart();
    }

    // A new service: what it knows comes from the files.
    void Restart()
    {
        service::GuardEnvironment env;
        env.dataDirectory = kDir;
        env.files = files;
        env.passwordIterations = kFast;
        env.profileOf = [](const std::string& user) { return user; };
        env.clock = [this] { return now; };
        env.logLine = [](const std::string& text) { return "17/12/2026 10:00:00 " + text + "\r\n"; };
        env.guessesWritten = [this](const std::string& path) { written.push_back(path); };
        env.events = [this](const service::EventRecord& record) { records.push_back(record); };
        env.accountName = [](const std::string& section) { return "name of " + section; };
        guard = std::make_unique<service::PasswordGuard>(env);
    }

    service::CheckAnswer Check(const std::string& section, const std::string& typed)
    {
        // Through the session pipe's lines, as the copy and the service exchange them.
        std::string received;
        EXPECT_TRUE(service::ParseCheck(service::FormatCheck(typed), received));
        const service::CheckAnswer answer = guard->Check(section, received);
        service::CheckAnswer back;
        EXPECT_TRUE(service::ParseCheckAnswer(service::FormatCheckAnswer(answer), back));
        EXPECT_EQ(answer.kind, back.kind);
        return back;
    }

    // Wrong tries, each after the wait the one before it brought: every one is checked.
    void FailTimes(const std::string& section, unsigned times)
    {
        for (unsigned i = 0; i < times; ++i) {
            const service::CheckAnswer answer = Check(section, "guess " + std::to_string(i));
            ASSERT_EQ(Kind::Wrong, answer.kind);
            if (i + 1 < times)
                now += answer.waitMs;
        }
    }
};

TEST_F(GuardFixture, WrongTriesWaitAsTheThrottleSaysAndTheRightPasswordResets)
{
    // Each step: the try, what comes back, the wait it names.
    struct Step {
        const char* typed;
        std::uint64_t advanceMs;
        Kind kind;
        std::uint64_t waitMs;
    };
    const Step steps[] = {
        {"x1", 0, Kind::Wrong, 0},           {"x2", 0, Kind::Wrong, 0},
        {"x3", 0, Kind::Wrong, 0},           {"x4", 0, Kind::Wrong, 0},
        {"x5", 0, Kind::Wrong, 30'000},      {"a", 10'000, Kind::Waiting, 20'000},  // not checked, not a reset
        {"x6", 20'000, Kind::Wrong, 60'000}, {"a", 59'999, Kind::Waiting, 1},
        {"a", 1, Kind::Profile, 0},          {"x7", 0, Kind::Wrong, 0},
    };
    for (const Step& step : steps) {
        now += step.advanceMs;
        const service::CheckAnswer answer = Check("alice", step.typed);
        EXPECT_EQ(step.kind, answer.kind) << step.typed << " at " << now;
        if (step.kind == Kind::Wrong || step.kind == Kind::Waiting) {
            EXPECT_EQ(step.waitMs, answer.waitMs) << step.typed << " at " << now;
        }
    }
    EXPECT_EQ(1u, guard->Failures("alice"));
}

TEST_F(GuardFixture, EachAccountHasItsOwnCount)
{
    FailTimes("alice", 5);
    EXPECT_EQ(Kind::Waiting, Check("alice", "a").kind);
    // bob is not held by alice's guesses, and his right password does not free her.
    EXPECT_EQ(Kind::Wrong, Check("bob", "guess").kind);
    EXPECT_EQ(Kind::Profile, Check("bob", "b").kind);
    EXPECT_EQ(Kind::Waiting, Check("alice", "a").kind);
    EXPECT_EQ(5u, guard->Failures("alice"));
    EXPECT_EQ(0u, guard->Failures("bob"));
}

TEST_F(GuardFixture, TheCountOutlivesTheServiceAndWaitsAgainInFull)
{
    FailTimes("alice", 6);
    FailTimes("bob", 2);
    now += 50'000;
    Restart();
    // The clock may have started again (a boot): the wait of six wrong counts from now.
    const service::CheckAnswer held = Check("alice", "a");
    EXPECT_EQ(Kind::Waiting, held.kind);
    EXPECT_EQ(lock::WaitAfterFailures(6), held.waitMs);
    // Two wrong had no wait yet; three more reach it.
    FailTimes("bob", 2);
    const service::CheckAnswer fifth = Check("bob", "guess");
    EXPECT_EQ(Kind::Wrong, fifth.kind);
    EXPECT_EQ(lock::kFirstWaitMs, fifth.waitMs);

    // The right password clears the account's line from the file too.
    now += held.waitMs;
    EXPECT_EQ(Kind::Profile, Check("alice", "a").kind);
    Restart();
    EXPECT_EQ(0u, guard->Failures("alice"));
    EXPECT_EQ(5u, guard->Failures("bob"));
    ASSERT_FALSE(written.empty());
    for (const std::string& path : written)
        EXPECT_EQ(kGuesses, path);
}

TEST_F(GuardFixture, AGuessFileOfJunkCountsNothing)
{
    files.Put(kGuesses, "alice\r\n=7\r\nbob=x\r\ncarol=-3\r\ndave=0\r\n[alice]=2\r\n\r\nbob=99999999999\r\n");
    Restart();
    for (const char* section : {"alice", "bob", "carol", "dave", ""})
        EXPECT_EQ(0u, guard->Failures(section)) << section;
    EXPECT_EQ(2u, guard->Failures("[alice]"));
    EXPECT_EQ(Kind::Profile, Check("alice", "a").kind);
}

TEST_F(GuardFixture, TheAdministratorsPasswordOpensAnyAccountAndResetsIt)
{
    FailTimes("alice", 4);
    EXPECT_EQ(Kind::Administrator, Check("alice", "c").kind);
    EXPECT_EQ(0u, guard->Failures("alice"));
    EXPECT_EQ(Kind::Profile, Check("carol", "c").kind);
    // Another account's own password is no key to alice's.
    EXPECT_EQ(Kind::Wrong, Check("alice", "b").kind);
}

TEST_F(GuardFixture, AnEmptyFieldIsNoGuessButNoPasswordOpensWithAnything)
{
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Kind::Wrong, Check("alice", "").kind);
    EXPECT_EQ(0u, guard->Failures("alice"));
    EXPECT_FALSE(files.Exists(kDir + "alice.log"));
    EXPECT_EQ(Kind::Profile, Check("dave", "").kind);
    EXPECT_EQ(Kind::Profile, Check("dave", "anything").kind);
}

TEST_F(GuardFixture, EachCheckedTryIsLoggedWhereTheAccountLogs)
{
    Check("alice", "wrong");
    FailTimes("alice", 4);
    Check("alice", "a");  // waiting: not checked, not logged
    now += lock::kFirstWaitMs;
    Check("alice", "a");
    std::string expected;
    for (int i = 0; i < 5; ++i)
        expected += "17/12/2026 10:00:00 Access Denied\r\n";
    expected += "17/12/2026 10:00:00 Access Permitted\r\n";
    EXPECT_EQ(expected, files.Content(kDir + "alice.log"));
    // bob's logging is off; carol's own "LogFile" does not count before her first save.
    Check("bob", "wrong");
    Check("bob", "b");
    Check("carol", "wrong");
    EXPECT_FALSE(files.Exists(kDir + "bob.log"));
    EXPECT_FALSE(files.Exists(kDir + "carol.log"));
    // An account on the ".Default" options logs when they say so, into its own log.
    Restart();
    files.Put(kFile, Scrambled({"[.Default]", "LogFile=1", "[erin]", "LockPwd=e"}));
    Check("erin", "wrong");
    EXPECT_EQ("17/12/2026 10:00:00 Access Denied\r\n", files.Content(kDir + "erin.log"));
    EXPECT_FALSE(files.Exists(kDir + ".Default.log"));
    // A log that cannot be written does not cost the answer.
    files.Put(kFile, Scrambled({"[dave]", "ProfileName=dave", "LogFile=1"}));
    files.FailCreate(kDir + "dave.log");
    EXPECT_EQ(Kind::Profile, Check("dave", "x").kind);
}

TEST_F(GuardFixture, EachCheckedTryIsRecordedForItsAccountWithoutTheTypedText)
{
    using Id = service::EventId;
    using Type = service::EventType;
    // An account known by its profile's name alone has no SID to give.
    Check("alice", "wrong");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].sid, "");
    EXPECT_EQ(records[0].strings, (std::vector<std::string>{"name of alice", "alice"}));
    records.clear();

    const std::string sid = "S-1-5-21-0-0-0-1001";
    files.Put(kFile, Scrambled({"[" + sid + "]", "LockPwd=right-password"}));
    Check(sid, "");
    FailTimes(sid, 4);
    Check(sid, "guess 5");
    Check(sid, "right-password");  // waiting: not checked
    now += lock::kFirstWaitMs;
    Check(sid, "right-password");

    struct Expected {
        Id id;
        Type type;
        std::vector<std::string> more;
    };
    std::vector<Expected> expected(4, {Id::UnlockDenied, Type::Warning, {}});
    expected.push_back({Id::UnlockDenied, Type::Warning, {}});
    expected.push_back({Id::GuessingThrottled, Type::Warning, {"30"}});
    expected.push_back({Id::UnlockPermitted, Type::Information, {}});
    ASSERT_EQ(records.size(), expected.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE("record " + std::to_string(i));
        EXPECT_EQ(records[i].id, expected[i].id);
        EXPECT_EQ(records[i].type, expected[i].type);
        EXPECT_EQ(records[i].sid, sid);
        std::vector<std::string> strings = {"name of " + sid, sid};
        strings.insert(strings.end(), expected[i].more.begin(), expected[i].more.end());
        EXPECT_EQ(records[i].strings, strings);
    }
}

TEST_F(GuardFixture, TheRightPasswordUpgradesACheaperStoredForm)
{
    // bob's and carol's are plain text from an older file.
    EXPECT_EQ(Kind::Wrong, Check("bob", "wrong").kind);
    EXPECT_EQ("b", Read(files.Content(kFile), "bob", "LockPwd"));

    const std::string aliceBefore = Read(files.Content(kFile), "alice", "LockPwd");
    EXPECT_EQ(Kind::Profile, Check("bob", "b").kind);
    const std::string own = Read(files.Content(kFile), "bob", "LockPwd");
    EXPECT_TRUE(store::IsHashForm(own));
    EXPECT_TRUE(store::VerifyPassword(own, "b"));

    // The administrator's password opening alice's lock upgrades the administrator's.
    EXPECT_EQ(Kind::Administrator, Check("alice", "c").kind);
    const std::string admin = Read(files.Content(kFile), "carol", "LockPwd");
    EXPECT_TRUE(store::VerifyPassword(admin, "c"));
    EXPECT_FALSE(store::VerifyPassword(admin, "b"));
    // A hash at today's cost stays as it is.
    EXPECT_EQ(Kind::Profile, Check("alice", "a").kind);
    EXPECT_EQ(aliceBefore, Read(files.Content(kFile), "alice", "LockPwd"));
    EXPECT_EQ(Kind::Profile, Check("bob", "b").kind);
    EXPECT_EQ(own, Read(files.Content(kFile), "bob", "LockPwd"));
}

// An account (by SID) without a password of its own runs on ".Default"'s: that one opens it,
// its own count and log follow the account, and the right password upgrades ".Default"'s form.
TEST_F(GuardFixture, AnAccountWithoutAPasswordOfItsOwnRunsOnDefaults)
{
    const std::string kSidOwn = "S-1-5-21-1-2-3-1001";
    const std::string kSidBare = "S-1-5-21-1-2-3-1002";
    files.Put(kFile, Scrambled({"[]", "Admin=", "[.Default]", "LockPwd=d", "LogFile=1", "[" + kSidOwn + "]",
                                "LockPwd=" + store::HashPassword("o", kFast)}));
    Restart();
    EXPECT_EQ(Kind::Wrong, Check(kSidBare, "o").kind) << "another account's password";
    EXPECT_EQ(1u, guard->Failures(kSidBare));
    EXPECT_EQ(0u, guard->Failures(".Default"));
    EXPECT_EQ(Kind::Profile, Check(kSidBare, "d").kind);
    const std::string upgraded = Read(files.Content(kFile), ".Default", "LockPwd");
    EXPECT_TRUE(store::IsHashForm(upgraded));
    EXPECT_TRUE(store::VerifyPassword(upgraded, "d"));
    EXPECT_EQ("", Read(files.Content(kFile), kSidBare, "LockPwd")) << "nothing written into the bare account";
    EXPECT_EQ(Kind::Wrong, Check(kSidOwn, "d").kind) << "an account's own password replaces .Default's";
    // Logged in the account's own log, on ".Default"'s logging option.
    EXPECT_NE(std::string::npos, files.Content(kDir + kSidBare + ".log").find("Access Denied"));
    EXPECT_NE(std::string::npos, files.Content(kDir + kSidBare + ".log").find("Access Permitted"));
}

}  // namespace
