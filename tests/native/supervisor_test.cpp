#include "service/supervisor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace service {
namespace {

using Kind = Action::Kind;

ClientReport Locked(bool locked) { return {locked, false, 0, false}; }
ClientReport HoursOut(std::int64_t graceMs) { return {true, true, graceMs, false}; }
ClientReport Exiting() { return {false, false, 0, true}; }

// A logged-on session whose first copy runs as process 100.
struct SupervisorTest : ::testing::Test {
    SessionSupervisor session;
    std::uint32_t nextPid = 100;

    void SetUp() override
    {
        const Action first = session.LoggedOn(0);
        ASSERT_EQ(first.kind, Kind::Start);
        EXPECT_FALSE(first.lockAtOnce);
        EXPECT_EQ(first.graceLeftMs, -1);
        session.Started(nextPid++);
    }
    // The copy is killed at `now` and, where the service says so, started again.
    Action Kill(std::int64_t now)
    {
        const Action action = session.Ended(now);
        if (action.kind == Kind::Start)
            session.Started(nextPid++);
        return action;
    }
};

TEST_F(SupervisorTest, KilledWhileUnlockedComesBackUnlocked)
{
    session.Reported(Locked(false), 10);
    const Action back = Kill(20);
    EXPECT_EQ(back.kind, Kind::Start);
    EXPECT_FALSE(back.lockAtOnce);
    EXPECT_EQ(back.graceLeftMs, -1);
}

TEST_F(SupervisorTest, KilledWhileLockedComesBackLocked)
{
    session.Reported(Locked(true), 10);
    const Action back = Kill(20);
    EXPECT_EQ(back.kind, Kind::Start);
    EXPECT_TRUE(back.lockAtOnce);
    // Unlocked after the restart: the next kill brings an unlocked copy.
    session.Reported(Locked(false), 30);
    EXPECT_FALSE(Kill(40).lockAtOnce);
}

TEST_F(SupervisorTest, RunOutHoursKeepTheirEndAcrossRestarts)
{
    session.Reported(HoursOut(300'000), 1'000);  // shutdown due at 301,000
    Action back = Kill(101'000);
    EXPECT_EQ(back.kind, Kind::Start);
    EXPECT_TRUE(back.lockAtOnce);
    EXPECT_EQ(back.graceLeftMs, 200'000);
    // The new copy's own report does not start the grace again.
    session.Reported(HoursOut(200'000), 101'500);
    back = Kill(251'000);
    EXPECT_EQ(back.graceLeftMs, 50'000);
    // Killed after the end: started locked with nothing left.
    session.Reported(HoursOut(50'000), 251'100);
    EXPECT_EQ(Kill(400'000).graceLeftMs, 0);
}

TEST_F(SupervisorTest, HoursBackInClearTheBackstop)
{
    session.Reported(HoursOut(1'000), 0);
    session.Reported(Locked(false), 500);  // the administrator changed the hours
    EXPECT_EQ(session.Tick(1'000'000).kind, Kind::None);
    EXPECT_EQ(Kill(1'000'001).graceLeftMs, -1);
}

TEST_F(SupervisorTest, BackstopShutsDownOnceAfterTheGraceAndItsMargin)
{
    session.Reported(HoursOut(60'000), 0);
    EXPECT_EQ(session.Tick(60'000).kind, Kind::None);
    EXPECT_EQ(session.Tick(60'000 + kBackstopMarginMs - 1).kind, Kind::None);
    const Action shutdown = session.Tick(60'000 + kBackstopMarginMs);
    EXPECT_EQ(shutdown.kind, Kind::Shutdown);
    EXPECT_FALSE(shutdown.reason.empty());
    EXPECT_EQ(session.Tick(60'000 + kBackstopMarginMs + 5'000).kind, Kind::None);
    // Once the shutdown is under way a dying copy is not started again.
    EXPECT_EQ(Kill(100'000).kind, Kind::None);
}

TEST_F(SupervisorTest, ConfirmedExitIsLeftAloneUntilTheNextLogon)
{
    session.Reported(Exiting(), 10);
    EXPECT_EQ(Kill(20).kind, Kind::None);
    EXPECT_TRUE(session.LeftAlone());
    const Action next = session.LoggedOn(30);
    EXPECT_EQ(next.kind, Kind::Start);
    EXPECT_FALSE(session.LeftAlone());
}

TEST_F(SupervisorTest, SixthEndWithinAMinuteDisconnectsTheSession)
{
    session.Reported(Locked(true), 0);
    for (int i = 0; i < kMaxRestarts; ++i)
        ASSERT_EQ(Kill(1'000 * (i + 1)).kind, Kind::Start) << "restart " << i + 1;
    const Action last = Kill(10'000);
    EXPECT_EQ(last.kind, Kind::Disconnect);
    EXPECT_NE(last.reason.find("6 times within a minute"), std::string::npos) << last.reason;
    EXPECT_FALSE(session.Running());
    // Back at the logon screen and in again: a locked copy, the count afresh.
    const Action again = session.LoggedOn(11'000);
    EXPECT_EQ(again.kind, Kind::Start);
    EXPECT_TRUE(again.lockAtOnce);
}

TEST_F(SupervisorTest, RestartsSpreadOverMoreThanAMinuteGoOn)
{
    for (int i = 0; i < 3 * kMaxRestarts; ++i)
        ASSERT_EQ(Kill(15'000 * (i + 1)).kind, Kind::Start) << "restart " << i + 1;
}

TEST_F(SupervisorTest, StartFailuresCountAsRestarts)
{
    ASSERT_EQ(session.Ended(1).kind, Kind::Start);
    for (int i = 1; i < kMaxRestarts; ++i)
        ASSERT_EQ(session.StartFailed(10 + i).kind, Kind::Start);
    EXPECT_EQ(session.StartFailed(20).kind, Kind::Disconnect);
}

TEST_F(SupervisorTest, OnlyTheStartedProcessIsBelieved)
{
    EXPECT_TRUE(session.Believes(100));
    EXPECT_FALSE(session.Believes(101));
    Kill(5);
    EXPECT_FALSE(session.Believes(100));
    EXPECT_TRUE(session.Believes(101));
    session.Ended(6);
    EXPECT_FALSE(session.Believes(101));
}

TEST_F(SupervisorTest, LoggedOffSessionIsNotRestarted)
{
    session.Reported(Locked(true), 1);
    session.LoggedOff();
    EXPECT_EQ(Kill(2).kind, Kind::None);
    EXPECT_FALSE(session.LoggedOn(3).lockAtOnce) << "a new logon starts unlocked";
}

}  // namespace
}  // namespace service
