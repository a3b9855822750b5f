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

const char kSid[] = "S-1-5-21-0-0-0-1001";

// A logged-on session whose first copy runs as process 100; its records are kept.
struct SupervisorTest : ::testing::Test {
    std::vector<EventRecord> records;
    SessionSupervisor session{[this](const EventRecord& record) { records.push_back(record); }};
    std::uint32_t nextPid = 100;

    void SetUp() override
    {
        session.SetAccount({"alice", kSid});
        const Action first = session.LoggedOn(0);
        ASSERT_EQ(first.kind, Kind::Start);
        EXPECT_FALSE(first.lockAtOnce);
        EXPECT_EQ(first.graceLeftMs, -1);
        session.Started(nextPid++, 0);
    }
    // The copy is killed at `now` and, where the service says so, started again.
    Action Kill(std::int64_t now)
    {
        const Action action = session.Ended(now);
        if (action.kind == Kind::Start)
            session.Started(nextPid++, now);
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
    EXPECT_EQ(session.GraceLeftMs(1'000), 0) << "no grace while the hours last";
    session.Reported(HoursOut(300'000), 1'000);  // shutdown due at 301,000
    EXPECT_EQ(session.GraceLeftMs(51'000), 250'000) << "what a status request is told";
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

// The backstop comes after the grace and its margin, and is tried again until Windows goes
// down: soon after a refusal, later after Windows took it (an abort may still undo it).
TEST_F(SupervisorTest, BackstopIsTriedAgainUntilWindowsShutsDown)
{
    constexpr std::int64_t due = 60'000 + kBackstopMarginMs;
    session.Reported(HoursOut(60'000), 0);
    EXPECT_EQ(session.Tick(60'000).kind, Kind::None);
    EXPECT_EQ(session.Tick(due - 1).kind, Kind::None);

    // Each step: the tick's time, what Windows says to a shutdown asked for then.
    enum class Windows { Refuses, Takes, Silent };
    struct Step {
        std::int64_t at;
        Kind expected;
        Windows answer;
    };
    const Step steps[] = {
        {due, Kind::Shutdown, Windows::Refuses},  // a shutdown of the user's own is scheduled
        {due + 1'000, Kind::None, Windows::Silent},
        {due + kShutdownRetryMs - 1, Kind::None, Windows::Silent},
        {due + kShutdownRetryMs, Kind::Shutdown, Windows::Refuses},
        {due + 2 * kShutdownRetryMs, Kind::Shutdown, Windows::Takes},
        {due + 3 * kShutdownRetryMs, Kind::None, Windows::Silent},
        {due + 2 * kShutdownRetryMs + kShutdownCheckMs - 1, Kind::None, Windows::Silent},
        // Still running a minute after Windows took it: it was aborted; asked again.
        {due + 2 * kShutdownRetryMs + kShutdownCheckMs, Kind::Shutdown, Windows::Silent},
        // An answer that never came counts as a refusal.
        {due + 3 * kShutdownRetryMs + kShutdownCheckMs, Kind::Shutdown, Windows::Refuses},
    };
    int tries = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE("tick at " + std::to_string(step.at));
        const Action action = session.Tick(step.at);
        ASSERT_EQ(action.kind, step.expected);
        if (action.kind != Kind::Shutdown)
            continue;
        ++tries;
        EXPECT_FALSE(action.reason.empty());
        EXPECT_EQ(action.reason.find("try ") != std::string::npos, tries > 1) << action.reason;
        if (step.answer != Windows::Silent)
            session.ShutdownTried(step.answer == Windows::Takes, step.at);
    }
}

// While the service waits for Windows to go down, a killed copy comes back locked with no
// grace left, as often as it is killed: those ends do not count towards a disconnect. A start
// that fails still counts, or it would be tried for ever.
TEST_F(SupervisorTest, CopiesKilledWhileTheBackstopIsDueComeBackLockedAndUncounted)
{
    constexpr std::int64_t due = 1'000 + kBackstopMarginMs;
    session.Reported(HoursOut(1'000), 0);
    ASSERT_EQ(session.Tick(due).kind, Kind::Shutdown);
    session.ShutdownTried(false, due);
    for (int i = 0; i < 3 * kMaxRestarts; ++i) {
        SCOPED_TRACE("kill " + std::to_string(i + 1));
        const Action back = Kill(due + 100 * (i + 1));
        ASSERT_EQ(back.kind, Kind::Start);
        EXPECT_TRUE(back.lockAtOnce);
        EXPECT_EQ(back.graceLeftMs, 0);
    }
    session.Ended(due + 5'000);
    for (int i = 0; i < kMaxRestarts; ++i)
        ASSERT_EQ(session.StartFailed(due + 5'001 + i).kind, Kind::Start);
    EXPECT_EQ(session.StartFailed(due + 5'100).kind, Kind::Disconnect);
    // Off the screen, the hours are still out: the backstop goes on.
    EXPECT_EQ(session.Tick(due + 5'000 + kShutdownRetryMs).kind, Kind::Shutdown);
}

// Before the backstop is due, ends count as ever.
TEST_F(SupervisorTest, KillsInTheGraceStillCount)
{
    session.Reported(HoursOut(300'000), 0);
    for (int i = 0; i < kMaxRestarts; ++i)
        ASSERT_EQ(Kill(1'000 * (i + 1)).kind, Kind::Start);
    EXPECT_EQ(Kill(10'000).kind, Kind::Disconnect);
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

// A copy killed before it ever reported may have been locked (for want of an order, or at its
// start-up option): it comes back locked. Its first report settles it.
TEST_F(SupervisorTest, ACopyNeverHeardFromCountsAsLocked)
{
    const Action beforeAnyReport = Kill(10);
    ASSERT_EQ(beforeAnyReport.kind, Kind::Start);
    EXPECT_TRUE(beforeAnyReport.lockAtOnce);
    EXPECT_TRUE(session.WasLocked());
    // Heard from only by its heartbeat: still no word of its state.
    session.Heard(20);
    EXPECT_TRUE(Kill(30).lockAtOnce);
    session.Reported(Locked(false), 40);
    EXPECT_FALSE(Kill(50).lockAtOnce);
}

// The heartbeat: what a copy must do to stay, and what becomes of one that does not. Each step
// is one event at its time; a Replace is followed by the copy's end, as the service's
// TerminateProcess brings it, and the restart that end gives.
TEST_F(SupervisorTest, ASilentCopyIsReplacedLockedAndOneOnTimeIsLeft)
{
    enum class Event { Alive, ReportUnlocked, ReportLocked, Answered, Check };
    struct Step {
        std::int64_t at;
        Event event;
        Kind expected;  // of a Check
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        bool lockedAfter;  // the copy that replaced it locks at once
    };
    constexpr std::int64_t limit = kAliveLimitMs;
    constexpr std::int64_t first = kFirstReportLimitMs;
    const Case cases[] = {
        {"beats on time: nothing, for as long as they come",
         {{1'000, Event::ReportUnlocked, Kind::None},
          {1'000 + limit, Event::Check, Kind::None},
          {4'000, Event::Alive, Kind::None},
          {4'000 + limit, Event::Check, Kind::None},
          {7'000, Event::Alive, Kind::None},
          {7'000 + limit, Event::Check, Kind::None}},
         false},
        {"unlocked, then silent past the limit: replaced, and the next copy locks",
         {{1'000, Event::ReportUnlocked, Kind::None},
          {4'000, Event::Alive, Kind::None},
          {4'000 + limit, Event::Check, Kind::None},
          {4'001 + limit, Event::Check, Kind::Replace}},
         true},
        {"a report counts as a beat",
         {{1'000, Event::ReportUnlocked, Kind::None},
          {1'000 + limit - 1, Event::ReportUnlocked, Kind::None},
          {1'000 + 2 * limit - 1, Event::Check, Kind::None},
          {1'000 + 2 * limit, Event::Check, Kind::Replace}},
         true},
        {"the service's own answer restarts the count (the copy waited on it)",
         {{1'000, Event::ReportUnlocked, Kind::None},
          {1'000 + limit - 1, Event::Answered, Kind::None},
          {1'000 + 2 * limit - 1, Event::Check, Kind::None},
          {1'000 + 2 * limit, Event::Check, Kind::Replace}},
         true},
        {"never reported: the longer limit of a start, then replaced, locked",
         {{limit + 1, Event::Check, Kind::None},
          {first, Event::Check, Kind::None},
          {first + 1, Event::Check, Kind::Replace}},
         true},
        {"beats alone do not end the start's longer limit",
         {{3'000, Event::Alive, Kind::None},
          {3'000 + limit + 1, Event::Check, Kind::None},
          {3'001 + first, Event::Check, Kind::Replace}},
         true},
        {"locked and silent: replaced, still locked",
         {{1'000, Event::ReportLocked, Kind::None}, {1'001 + limit, Event::Check, Kind::Replace}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SessionSupervisor watched;
        ASSERT_EQ(watched.LoggedOn(0).kind, Kind::Start);
        watched.Started(100, 0);
        bool replaced = false;
        for (const Step& step : c.steps) {
            SCOPED_TRACE("at " + std::to_string(step.at));
            switch (step.event) {
            case Event::Alive: watched.Heard(step.at); break;
            case Event::ReportUnlocked: watched.Reported(Locked(false), step.at); break;
            case Event::ReportLocked: watched.Reported(Locked(true), step.at); break;
            case Event::Answered: watched.Answered(step.at); break;
            case Event::Check: {
                const Action action = watched.CheckAlive(step.at);
                ASSERT_EQ(action.kind, step.expected);
                if (action.kind == Kind::Replace) {
                    EXPECT_FALSE(action.reason.empty());
                    replaced = true;
                    // Being ended: not asked again, and no longer believed.
                    EXPECT_EQ(watched.CheckAlive(step.at + limit).kind, Kind::None);
                    EXPECT_FALSE(watched.Believes(100));
                }
                break;
            }
            }
        }
        if (!replaced)
            continue;
        const Action next = watched.Ended(c.steps.back().at + 50);
        ASSERT_EQ(next.kind, Kind::Start);
        EXPECT_EQ(next.lockAtOnce, c.lockedAfter);
        // The new copy is watched afresh, from its own start.
        const std::int64_t restarted = c.steps.back().at + 100;
        watched.Started(101, restarted);
        EXPECT_TRUE(watched.Believes(101));
        EXPECT_EQ(watched.CheckAlive(restarted + first).kind, Kind::None);
        EXPECT_EQ(watched.CheckAlive(restarted + first + 1).kind, Kind::Replace);
    }
}

// Replacements are ends like kills: counted towards the restart limit, uncounted once the
// backstop's shutdown is due; and a copy that said "exiting" and then hung is ended and left
// alone.
TEST_F(SupervisorTest, ReplacementsEndCopiesAsKillsDo)
{
    // Three replacements within half a minute, then kills: the sixth end of the minute
    // disconnects.
    constexpr int replacements = 3;
    std::int64_t now = 0;
    for (int i = 0; i < replacements; ++i) {
        session.Reported(Locked(false), now + 1);
        ASSERT_EQ(session.CheckAlive(now + 2 + kAliveLimitMs).kind, Kind::Replace);
        now += kAliveLimitMs + 3;
        ASSERT_EQ(Kill(now).kind, Kind::Start) << "replacement " << i + 1;
    }
    ASSERT_LT(now, kRestartWindowMs);
    for (int i = replacements; i < kMaxRestarts; ++i)
        ASSERT_EQ(Kill(now + 100 * (i + 1)).kind, Kind::Start) << "kill " << i + 1;
    EXPECT_EQ(Kill(now + 1'000).kind, Kind::Disconnect) << "the replacements were not counted";

    SessionSupervisor exiting;
    exiting.LoggedOn(0);
    exiting.Started(200, 0);
    exiting.Reported(Locked(false), 100);
    exiting.Reported(Exiting(), 200);
    ASSERT_EQ(exiting.CheckAlive(201 + kAliveLimitMs).kind, Kind::Replace);
    EXPECT_EQ(exiting.Ended(300 + kAliveLimitMs).kind, Kind::None);
    EXPECT_TRUE(exiting.LeftAlone());

    SessionSupervisor backstop;
    backstop.LoggedOn(0);
    backstop.Started(300, 0);
    backstop.Reported(HoursOut(1'000), 0);
    const std::int64_t due = 1'000 + kBackstopMarginMs;
    ASSERT_EQ(backstop.Tick(due).kind, Kind::Shutdown);
    std::int64_t t = due;
    for (int i = 0; i < 2 * kMaxRestarts; ++i) {
        SCOPED_TRACE("replacement while the shutdown is due " + std::to_string(i + 1));
        ASSERT_EQ(backstop.CheckAlive(t + kFirstReportLimitMs + 1).kind, Kind::Replace);
        const Action back = backstop.Ended(t + kFirstReportLimitMs + 2);
        ASSERT_EQ(back.kind, Kind::Start);
        EXPECT_TRUE(back.lockAtOnce);
        EXPECT_EQ(back.graceLeftMs, 0);
        t += kFirstReportLimitMs + 3;
        backstop.Started(301 + i, t);
    }
}

TEST_F(SupervisorTest, LoggedOffSessionIsNotRestarted)
{
    session.Reported(Locked(true), 1);
    session.LoggedOff();
    EXPECT_EQ(Kill(2).kind, Kind::None);
    EXPECT_FALSE(session.LoggedOn(3).lockAtOnce) << "a new logon starts unlocked";
}


// The service reads the hours itself: a copy that never reports their end (stopped, hung) is
// replaced by one locked with the grace left, again after each leeway, and the backstop comes at
// the end of the grace the service started, whatever the copies said or did not say.
TEST_F(SupervisorTest, TheServicesOwnEndOfHoursWithACopyThatNeverReports)
{
    constexpr std::int64_t out = 50'000;
    EXPECT_EQ(session.HoursJudged(false, out - 1'000).kind, Kind::None);
    EXPECT_EQ(session.HoursJudged(true, out).kind, Kind::None) << "the copy gets its leeway";
    EXPECT_TRUE(session.HoursOut());

    struct Step {
        std::int64_t at;
        Kind expected;
        std::int64_t graceLeft;  // of the copy that follows a Replace
    };
    const Step steps[] = {
        {out + kReportLeewayMs - 1, Kind::None, 0},
        {out + kReportLeewayMs, Kind::Replace, kHoursGraceMs - kReportLeewayMs},
        {out + 2 * kReportLeewayMs - 1, Kind::None, 0},
        {out + 2 * kReportLeewayMs, Kind::Replace, kHoursGraceMs - 2 * kReportLeewayMs},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE("judged at " + std::to_string(step.at));
        const Action action = session.HoursJudged(true, step.at);
        ASSERT_EQ(action.kind, step.expected);
        EXPECT_EQ(session.Tick(step.at).kind, Kind::None);
        if (action.kind != Kind::Replace)
            continue;
        EXPECT_FALSE(session.Believes(nextPid - 1)) << "the replaced copy is not heard any more";
        // Its end brings the next copy, locked, with the grace left, and is not counted.
        const Action next = session.Ended(step.at);
        ASSERT_EQ(next.kind, Kind::Start);
        EXPECT_TRUE(next.lockAtOnce);
        EXPECT_EQ(next.graceLeftMs, step.graceLeft);
        session.Started(nextPid++, step.at);
    }
    const std::int64_t due = out + kHoursGraceMs + kBackstopMarginMs;
    EXPECT_EQ(session.Tick(due - 1).kind, Kind::None);
    EXPECT_EQ(session.Tick(due).kind, Kind::Shutdown);
}

// A copy that reports the end within the leeway is not replaced, and its report does not move
// the end the service found first.
TEST_F(SupervisorTest, ACopyThatReportsTheEndInTimeIsLeftRunning)
{
    ASSERT_EQ(session.HoursJudged(true, 0).kind, Kind::None);
    session.Reported(HoursOut(300'000), 3'000);
    for (std::int64_t at = 1'000; at < 100'000; at += 1'000)
        ASSERT_EQ(session.HoursJudged(true, at).kind, Kind::None) << at;
    EXPECT_EQ(session.Tick(kHoursGraceMs + kBackstopMarginMs).kind, Kind::Shutdown);
}

// Without a copy (it ended and could not be started again, or the user confirmed Exit) the
// service's end of the hours starts one, locked with the whole grace.
TEST_F(SupervisorTest, HoursOutWithoutACopyStartOneLocked)
{
    session.Reported(Exiting(), 10);
    ASSERT_EQ(Kill(20).kind, Kind::None);
    const Action start = session.HoursJudged(true, 1'000);
    EXPECT_EQ(start.kind, Kind::Start);
    EXPECT_TRUE(start.lockAtOnce);
    EXPECT_EQ(start.graceLeftMs, kHoursGraceMs);
}

// Hours the service alone found run out are dropped when a save puts the session back inside
// them; hours a copy reported run out wait for a copy's word.
TEST_F(SupervisorTest, BackInsideTheHours)
{
    ASSERT_EQ(session.HoursJudged(true, 0).kind, Kind::None);
    session.HoursJudged(false, 1'000);
    EXPECT_FALSE(session.HoursOut());
    EXPECT_EQ(session.Tick(kHoursGraceMs + kBackstopMarginMs).kind, Kind::None);

    session.Reported(HoursOut(300'000), 2'000);
    session.HoursJudged(false, 3'000);
    EXPECT_TRUE(session.HoursOut());
}

// A copy's word that the hours are not out (lying, or on hours it loaded before a save) neither
// drops nor moves the end the service found: the backstop comes when the service's grace ends.
TEST_F(SupervisorTest, ACopySayingTheHoursAreNotOutDoesNotMoveTheServicesEnd)
{
    ASSERT_EQ(session.HoursJudged(true, 0).kind, Kind::None);
    for (std::int64_t at = 2'000; at < kHoursGraceMs; at += 2'000) {
        session.Reported(HoursOut(300'000), at);
        session.Reported(Locked(false), at + 1);
        session.HoursJudged(true, at + 2);
    }
    EXPECT_TRUE(session.HoursOut());
    EXPECT_EQ(session.Tick(kHoursGraceMs + kBackstopMarginMs).kind, Kind::Shutdown);
}

// The service's clock stands still while the machine sleeps: a grace running when it went to
// sleep goes on after waking with what it had left, and a replacement copy is told so.
TEST_F(SupervisorTest, ASleepInsideTheGraceLeavesWhatWasLeft)
{
    session.Reported(HoursOut(300'000), 0);
    ASSERT_EQ(session.HoursJudged(true, 100'000).kind, Kind::None);
    // Hours asleep; awake again at 100,001 on the service's clock, the hours still out.
    EXPECT_EQ(session.HoursJudged(true, 100'001).kind, Kind::None);
    EXPECT_EQ(session.Tick(100'001).kind, Kind::None) << "no shutdown on waking";
    const Action back = Kill(100'002);
    EXPECT_EQ(back.graceLeftMs, 300'000 - 100'002);
    EXPECT_EQ(session.Tick(300'000 + kBackstopMarginMs).kind, Kind::Shutdown);
}

// Several accounts at once (fast user switching): a session whose hours ran out is logged off
// while another session is logged on; Windows is shut down only for the last one.
TEST(SessionsOfSeveralAccounts, OneIsLoggedOffTheOtherUntouchedShutdownOnlyWhenAlone)
{
    SessionSupervisor early;
    SessionSupervisor late;
    early.LoggedOn(0);
    early.Started(10, 0);
    late.LoggedOn(0);
    late.Started(20, 0);
    early.Reported(HoursOut(300'000), 1'000);
    late.Reported(Locked(false), 1'000);
    const std::int64_t due = 301'000 + kBackstopMarginMs;

    const Action first = early.Tick(due, true);
    EXPECT_EQ(first.kind, Kind::LogOff);
    EXPECT_FALSE(first.reason.empty());
    EXPECT_EQ(late.Tick(due, true).kind, Kind::None);
    EXPECT_TRUE(late.Believes(20));
    // Windows refused the logoff: asked again.
    early.ShutdownTried(false, due);
    EXPECT_EQ(early.Tick(due + kShutdownRetryMs, true).kind, Kind::LogOff);
    // Signed out: nothing more for it.
    early.LoggedOff();
    EXPECT_EQ(early.Tick(due + 2 * kShutdownRetryMs, true).kind, Kind::None);
    EXPECT_EQ(early.Tick(due + 2 * kShutdownRetryMs, false).kind, Kind::None);

    // The other account's hours end with nobody else left: Windows goes down.
    late.Reported(HoursOut(300'000), 400'000);
    EXPECT_EQ(late.Tick(700'000 + kBackstopMarginMs, false).kind, Kind::Shutdown);
}

// ---- The session's records

// The ids recorded since the last call, each checked to be about the session's account.
std::vector<EventId> Taken(std::vector<EventRecord>& records)
{
    std::vector<EventId> ids;
    for (const EventRecord& record : records) {
        EXPECT_EQ(record.sid, kSid);
        EXPECT_GE(record.strings.size(), 2u);
        if (record.strings.size() >= 2) {
            EXPECT_EQ(record.strings[0], "alice");
            EXPECT_EQ(record.strings[1], kSid);
        }
        ids.push_back(record.id);
    }
    records.clear();
    return ids;
}

using Ids = std::vector<EventId>;

TEST_F(SupervisorTest, ALockIsRecordedWhenItStartsNotWhileItGoesOnInANewCopy)
{
    session.Reported(Locked(false), 10);
    EXPECT_EQ(Taken(records), Ids{});
    session.Reported(Locked(true), 20);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].type, EventType::Information);
    EXPECT_EQ(Taken(records), Ids{EventId::LockStarted});
    session.Reported(Locked(true), 30);
    EXPECT_EQ(Taken(records), Ids{});
    // Killed while locked: the restart is recorded; the new copy's lock is the same one.
    Kill(40);
    session.Reported(Locked(true), 50);
    EXPECT_EQ(Taken(records), Ids{EventId::CopyRestarted});
    session.Reported(Locked(false), 60);
    session.Reported(Locked(true), 70);
    EXPECT_EQ(Taken(records), Ids{EventId::LockStarted});
}

TEST_F(SupervisorTest, RunOutHoursAreRecordedOnceWhoeverFoundThem)
{
    session.HoursJudged(true, 1'000);
    session.Reported(HoursOut(299'000), 2'000);
    session.HoursJudged(true, 3'000);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].type, EventType::Warning);
    // The copy's report of them is a lock's too.
    EXPECT_EQ(Taken(records), (Ids{EventId::HoursRanOut, EventId::LockStarted}));
    // Back in hours, then out again: a new end.
    session.Reported(Locked(false), 4'000);
    session.HoursJudged(false, 4'000);
    EXPECT_EQ(Taken(records), Ids{});
    session.Reported(HoursOut(300'000), 5'000);
    EXPECT_EQ(Taken(records), (Ids{EventId::LockStarted, EventId::HoursRanOut}));
}

TEST_F(SupervisorTest, EachRestartIsRecordedWithItsCauseAndTheLimitAsAnError)
{
    Kill(1'000);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].type, EventType::Warning);
    EXPECT_EQ(records[0].strings, (std::vector<std::string>{"alice", kSid, "it ended"}));
    records.clear();

    // Silent too long: ended by the service, and its restart says why, once.
    ASSERT_EQ(session.CheckAlive(1'000 + kFirstReportLimitMs + 1'000).kind, Kind::Replace);
    EXPECT_EQ(Taken(records), Ids{});
    Kill(1'000 + kFirstReportLimitMs + 2'000);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].id, EventId::CopyRestarted);
    EXPECT_EQ(records[0].strings[2], "it did not answer for 31 s");
    records.clear();

    ASSERT_EQ(session.StartFailed(40'000).kind, Kind::Start);
    session.Started(nextPid++, 40'000);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].strings[2], "it could not be started");
    records.clear();

    // Three ends so far; the sixth within the minute disconnects.
    Kill(41'000);
    Kill(42'000);
    ASSERT_EQ(Kill(43'000).kind, Kind::Disconnect);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[2].id, EventId::RestartLimitReached);
    EXPECT_EQ(records[2].type, EventType::Error);
    EXPECT_EQ(records[2].strings[2], "vardex.exe ended 6 times within a minute");
    EXPECT_EQ(Taken(records), (Ids{EventId::CopyRestarted, EventId::CopyRestarted, EventId::RestartLimitReached}));
}

TEST_F(SupervisorTest, TheBackstopIsRecordedAtItsFirstTryNotAtEachRetry)
{
    session.Reported(HoursOut(1'000), 0);
    records.clear();
    constexpr std::int64_t due = 1'000 + kBackstopMarginMs;
    ASSERT_EQ(session.Tick(due, true).kind, Kind::LogOff);
    session.ShutdownTried(false, due);
    ASSERT_EQ(session.Tick(due + kShutdownRetryMs, true).kind, Kind::LogOff);
    EXPECT_EQ(Taken(records), Ids{EventId::LoggedOffForHours});

    SessionSupervisor alone{[this](const EventRecord& record) { records.push_back(record); }};
    alone.SetAccount({"alice", kSid});
    alone.LoggedOn(0);
    alone.Started(7, 0);
    alone.Reported(HoursOut(1'000), 0);
    records.clear();
    ASSERT_EQ(alone.Tick(due).kind, Kind::Shutdown);
    alone.ShutdownTried(true, due);
    ASSERT_EQ(alone.Tick(due + kShutdownCheckMs).kind, Kind::Shutdown);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].type, EventType::Warning);
    EXPECT_EQ(Taken(records), Ids{EventId::ShutDownForHours});
}

}  // namespace
}  // namespace service
