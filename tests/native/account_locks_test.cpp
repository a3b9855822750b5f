#include "service/account_locks.h"

#include <gtest/gtest.h>

#include <string>

#include "service/supervisor.h"
#include "store/memory_file.h"

namespace service {
namespace {

const char kFile[] = "C:\\data\\locked-accounts.txt";

ClientReport Locked(bool locked) { return {locked, false, 0, false}; }

// The service's part as it keeps an account's lock: each report of a session's copy writes its
// account's state; a logon asks for it.
struct Service {
    explicit Service(platform::FileSystem& files) : locks(files, kFile) {}
    Action LogOn(const std::string& account, std::int64_t now)
    {
        const Action action = session.LoggedOn(now, locks.Locked(account));
        if (action.kind == Action::Kind::Start)
            session.Started(pid++, now);
        return action;
    }
    // Signed out: the copy ends with the session.
    void LogOff(std::int64_t now)
    {
        session.LoggedOff();
        session.Ended(now);
    }
    void Report(const std::string& account, bool locked, std::int64_t now)
    {
        session.Reported(Locked(locked), now);
        ASSERT_TRUE(locks.Set(account, session.WasLocked()));
    }
    AccountLocks locks;
    SessionSupervisor session;
    std::uint32_t pid = 100;
};

TEST(AccountLocks, SignedOutWhileLockedIsLockedAgainAtLogonAcrossARestart)
{
    store::MemoryFile files("C:\\data\\other.dat", "");
    {
        Service first(files);
        EXPECT_FALSE(first.LogOn("anna", 0).lockAtOnce) << "no file: nobody locked";
        first.Report("anna", true, 10);
        first.LogOff(15);
        // Signed in again while the service still runs.
        EXPECT_TRUE(first.LogOn("anna", 20).lockAtOnce);
    }
    // The service (or Windows) restarted: the same file, a fresh service.
    Service second(files);
    EXPECT_TRUE(second.LogOn("anna", 0).lockAtOnce);
    second.Report("anna", false, 10);
    second.LogOff(15);
    Service third(files);
    EXPECT_FALSE(third.LogOn("anna", 0).lockAtOnce) << "unlocked before signing out";
}

TEST(AccountLocks, EachAccountItsOwnLine)
{
    store::MemoryFile files(kFile, "");
    AccountLocks locks(files, kFile);
    struct Step {
        const char* account;
        bool locked;
        const char* file;  // after the step
    };
    const Step steps[] = {
        {"anna", true, "anna\n"},
        {"S-1-5-21-1-2-3-1001", true, "anna\nS-1-5-21-1-2-3-1001\n"},
        {"anna", true, "anna\nS-1-5-21-1-2-3-1001\n"},  // once only
        {"ann", false, "anna\nS-1-5-21-1-2-3-1001\n"},  // a whole line, not a prefix
        {"anna", false, "S-1-5-21-1-2-3-1001\n"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.account) + (step.locked ? " locked" : " unlocked"));
        ASSERT_TRUE(locks.Set(step.account, step.locked));
        EXPECT_EQ(files.ReadAll(kFile), step.file);
        EXPECT_EQ(locks.Locked(step.account), step.locked);
    }
    EXPECT_FALSE(locks.Locked("ann"));
    EXPECT_FALSE(locks.Set("a\nb", true)) << "a name that would make two lines";
    EXPECT_FALSE(locks.Set("", true));
    EXPECT_FALSE(locks.Locked("b"));
}

}  // namespace
}  // namespace service
