/*
 * Checks when a change of client state yields a report line, and that those lines are enough for a
 * supervisor to resume an interrupted grace period. States go through one StateReports object,
 * which compares each with what came before, so the order of calls matters. Reports that come out
 * are formatted to text and parsed back, and the second test feeds the result to a
 * SessionSupervisor.
 */
#include "service/client/state_reports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "service/supervisor.h"

namespace service {
namespace {

ClientReport State(bool locked, bool hoursOut, std::int64_t graceLeftMs, bool exiting = false)
{
    return {locked, hoursOut, graceLeftMs, exiting};
}

TEST(StateReports, OneLinePerChangeOfState)
{
    struct Step {
        const char* name;
        ClientReport state;
        const char* sent;  // the line sent; null for none
    };
    // Steps build on each other, so inserting or reordering one changes what later rows expect. A
    // falling grace alone sends nothing, and while the hours are in, grace is written as 0 even
    // when the state holds 300000.
    const Step steps[] = {
        {"started", State(false, false, 0), "locked=0 hours=in grace=0 exiting=0"},
        {"a tick, nothing changed", State(false, false, 0), nullptr},
        {"locked", State(true, false, 0), "locked=1 hours=in grace=0 exiting=0"},
        {"unlocked", State(false, false, 0), "locked=0 hours=in grace=0 exiting=0"},
        {"the hours ran out", State(false, true, 300000), "locked=0 hours=out grace=300000 exiting=0"},
        {"the grace counts down", State(false, true, 297000), nullptr},
        {"locked for the hours", State(true, true, 294000), "locked=1 hours=out grace=294000 exiting=0"},
        {"still counting", State(true, true, 3000), nullptr},
        {"unlocked by the administrator", State(false, true, 0), "locked=0 hours=out grace=0 exiting=0"},
        {"hours in again", State(false, false, 300000), "locked=0 hours=in grace=0 exiting=0"},
        {"Exit confirmed", State(false, false, 0, true), "locked=0 hours=in grace=0 exiting=1"},
        {"said once", State(false, false, 0, true), nullptr},
    };
    StateReports reports;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        ClientReport sent{};
        const bool any = reports.Next(step.state, sent);
        // Stops the test on a mismatch, which also keeps a null step.sent out of the comparison
        // below.
        ASSERT_EQ(any, step.sent != nullptr);
        if (any) {
            EXPECT_EQ(FormatReport(sent), step.sent);
            ClientReport parsed;
            EXPECT_TRUE(ParseReport(FormatReport(sent), parsed)) << "the service takes every line sent";
        }
    }
}

// The reports of a copy whose hours run out, as the service takes them: a kill half way
// through the grace starts a copy that locks at once with the half left.
TEST(StateReports, TheServiceResumesTheGraceTheReportsTold)
{
    SessionSupervisor session;
    ASSERT_EQ(session.LoggedOn(0).kind, Action::Kind::Start);
    session.Started(7, 0);
    StateReports reports;
    auto live = [&](const ClientReport& state, std::int64_t now) {
        ClientReport sent;
        if (reports.Next(state, sent))
            session.Reported(ParseReport(FormatReport(sent), sent) ? sent : ClientReport{}, now);
    };
    live(State(false, false, 0), 1000);
    live(State(false, true, 300000), 10'000);
    // The lock first shows at t = 16'000, sending 294'000 left; later passes change only the grace
    // and send nothing.
    for (std::int64_t t = 13'000; t <= 160'000; t += 3000)
        live(State(t > 14'000, true, 300000 - (t - 10'000)), t);

    const Action restart = session.Ended(160'000);
    EXPECT_EQ(restart.kind, Action::Kind::Start);
    EXPECT_TRUE(restart.lockAtOnce);
    // 294'000 last reported, less the 144'000 elapsed from 16'000 to 160'000.
    EXPECT_EQ(restart.graceLeftMs, 150'000);
}

}  // namespace
}  // namespace service
