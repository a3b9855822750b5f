// The pipes' lines and messages, as both ends write and read them.
#include "service/protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace service {
namespace {

// Each test formats a value as one end of a pipe would, parses the text as the other end would,
// and compares the two; a second set of malformed texts must be refused. Output variables start
// out holding values the expected result does not have, so a parser that skips a field, or writes
// one before it has accepted the whole text, is noticed. The session pipe's messages are single
// lines, each kind with its own exact form. The last test turns to the settings pipe, whose
// answers have a first line and a body, and where the client turns anything but DONE into an
// exception.
TEST(SessionPipeLines, ReportsRoundTrip)
{
    const std::vector<ClientReport> reports = {{false, false, 0, false},
                                               {true, false, 0, false},
                                               {true, true, 0, false},
                                               {true, true, 299'999, false},
                                               {false, false, 0, true}};
    for (const ClientReport& report : reports) {
        ClientReport back{true, true, 7, true};
        ASSERT_TRUE(ParseReport(FormatReport(report), back)) << FormatReport(report);
        EXPECT_EQ(back.locked, report.locked);
        EXPECT_EQ(back.hoursOut, report.hoursOut);
        EXPECT_EQ(back.graceLeftMs, report.graceLeftMs);
        EXPECT_EQ(back.exiting, report.exiting);
    }
}

TEST(SessionPipeLines, MalformedReportsAreRefusedAndChangeNothing)
{
    // The fault is one departure from a good line such as "locked=1 hours=in grace=0 exiting=0".
    // The repeated key still makes four words, so counting words is not enough to refuse it, and
    // the twenty nines exceed the largest 64-bit integer.
    const char* lines[] = {
        "",
        "locked=1 hours=in grace=0",                    // a word missing
        "locked=1 hours=in grace=0 exiting=0 extra=1",  // a word too many
        "locked=2 hours=in grace=0 exiting=0",          // not a flag
        "locked=1 hours=maybe grace=0 exiting=0",       // not in/out
        "locked=1 hours=out grace=-5 exiting=0",        // negative grace
        "locked=1 hours=out grace=12x exiting=0",       // not a number
        "locked=1 hours=out grace=99999999999999999999 exiting=0",
        "locked=1 locked=0 hours=in grace=0",  // repeated key
        "locked=1 hours=in grace=0 =0",        // no key
        "locked=1 hours=in grace=0 exiting",   // no "="
    };
    for (const char* line : lines) {
        ClientReport report{true, true, 42, false};
        EXPECT_FALSE(ParseReport(line, report)) << line;
        // The first three words of most of these lines are valid, so a parser that stored each
        // word as it read it would have put 0 over the 42 before it met the error.
        EXPECT_EQ(report.graceLeftMs, 42) << line;
    }
}

TEST(SessionPipeLines, StartOrdersRoundTripAndRefuseJunk)
{
    // A grace of -1 is legal and must stay distinct from 0, while the -2 among the junk below is
    // already out of range.
    for (const StartOrder& order :
         {StartOrder{false, -1}, StartOrder{true, -1}, StartOrder{true, 0}, StartOrder{true, 123'456}}) {
        // The flag starts inverted and no order has a grace of 99, so both fields must come from
        // the parsed text.
        StartOrder back{!order.lockAtOnce, 99};
        ASSERT_TRUE(ParseStartOrder(FormatStartOrder(order), back));
        EXPECT_EQ(back.lockAtOnce, order.lockAtOnce);
        EXPECT_EQ(back.graceLeftMs, order.graceLeftMs);
    }
    for (const char* line : {"", "lock=1", "lock=yes grace=0", "lock=1 grace=-2", "lock=1 grace=0 x=1"}) {
        StartOrder order;
        EXPECT_FALSE(ParseStartOrder(line, order)) << line;
    }
}

// The heartbeat is a line of its own: never taken for a state report or an order, and only
// the exact word counts (the service drops a client over any line it does not understand).
TEST(SessionPipeLines, TheAliveLineIsItsOwnAndExact)
{
    const std::string alive = FormatAlive();
    EXPECT_TRUE(ParseAlive(alive));
    EXPECT_EQ(alive.find('\n'), std::string::npos);
    ClientReport report;
    EXPECT_FALSE(ParseReport(alive, report));
    StartOrder order;
    EXPECT_FALSE(ParseStartOrder(alive, order));
    // The variants are built from the formatted word itself. A trailing "\r" is refused too, so
    // the parser strips nothing and must be given the line without its line end.
    for (const std::string& line :
         {std::string(""), alive + " ", " " + alive, alive + "\r", alive + alive, std::string("Alive"),
          std::string("alive=1"), FormatReport({false, false, 0, false}), FormatStartOrder({false, -1})})
        EXPECT_FALSE(ParseAlive(line)) << line;
}

TEST(SessionPipeLines, ChecksCarryAnyPasswordAndNothingElse)
{
    // UTF-8, blanks, a line end and bytes no text has: the line stays one line of hex.
    const std::vector<std::string> passwords = {
        "", "secret", "two words", "p\u00e4ss\u20ac", std::string("a\nb\r\0c", 6), std::string("\xff\x80\x01", 3)};
    for (const std::string& typed : passwords) {
        const std::string line = FormatCheck(typed);
        EXPECT_EQ(std::string::npos, line.find_first_of("\r\n")) << line;
        // This holds for the empty password as well: its line is "check" and a blank with no
        // digits after it, whereas "check" without the blank is junk below.
        EXPECT_EQ(0u, line.find("check ")) << line;
        std::string back = "left over";
        ASSERT_TRUE(ParseCheck(line, back)) << line;
        EXPECT_EQ(typed, back);
    }
    // A round trip would pass with any reversible coding, so this pins the form on the pipe: "H"
    // is 0x48 and "i" is 0x69.
    EXPECT_EQ("check 4869", FormatCheck("Hi"));

    const char* junk[] = {
        "",           "check",       "check 4",     "check 4g",   "check 48 69",
        "CHECK 4869", "check  4869", "check 4869 ", "Check 4869", "locked=1 hours=in grace=0 exiting=0"};
    for (const char* line : junk) {
        std::string typed = "kept";
        EXPECT_FALSE(ParseCheck(line, typed)) << line;
        EXPECT_EQ("kept", typed) << line;
    }
    // A check is never taken for a state line, nor a state line for a check.
    ClientReport report;
    // The password looks like a word of a state line, but it travels as hex and cannot be read as
    // one.
    EXPECT_FALSE(ParseReport(FormatCheck("locked=1"), report));
}

TEST(SessionPipeLines, CheckAnswersRoundTripAndRefuseJunk)
{
    using Kind = CheckAnswer::Kind;
    // A wait of 0 is allowed after a wrong password but not while waiting: 1 is the least there,
    // and "wait 0" is refused below.
    const std::vector<CheckAnswer> answers = {{Kind::Profile, 0}, {Kind::Administrator, 0},
                                              {Kind::Wrong, 0},   {Kind::Wrong, 30'000},
                                              {Kind::Waiting, 1}, {Kind::Waiting, 900'000}};
    for (const CheckAnswer& answer : answers) {
        const std::string line = FormatCheckAnswer(answer);
        CheckAnswer back{answer.kind == Kind::Profile ? Kind::Wrong : Kind::Profile, 77};
        ASSERT_TRUE(ParseCheckAnswer(line, back)) << line;
        EXPECT_EQ(answer.kind, back.kind) << line;
        // Only these two kinds carry a wait on the line; for the others the value left in back is
        // not part of the answer.
        if (answer.kind == Kind::Wrong || answer.kind == Kind::Waiting) {
            EXPECT_EQ(answer.waitMs, back.waitMs) << line;
        }
    }
    const char* junk[] = {"",
                          "right",
                          "right user",
                          "wrong",
                          "wrong -1",
                          "wrong x",
                          "wrong 5 5",
                          "wait 0",
                          "wait",
                          "wait -30000",
                          "wait 99999999999999999999",
                          "DONE",
                          "right profile "};
    for (const char* line : junk) {
        // The start value is a valid answer in itself, so "wrong 5 5" would show as a changed kind
        // if the parser wrote before reaching the extra number.
        CheckAnswer answer{Kind::Waiting, 5};
        EXPECT_FALSE(ParseCheckAnswer(line, answer)) << line;
        EXPECT_EQ(Kind::Waiting, answer.kind) << line;
        EXPECT_EQ(5u, answer.waitMs) << line;
    }
}

TEST(SessionPipeLines, TimeLeftAndGrantsRoundTripAndRefuseJunk)
{
    EXPECT_TRUE(service::ParseTimeLeftQuery(service::FormatTimeLeftQuery()));
    EXPECT_FALSE(service::ParseTimeLeftQuery("left? "));
    // The time travels in milliseconds without rounding: 59'999 is just short of a minute and
    // 86'400'000 is a full day. Here too -1 is a legal value and -2 is not.
    for (const std::int64_t ms : {std::int64_t{-1}, std::int64_t{0}, std::int64_t{59'999}, std::int64_t{86'400'000}}) {
        std::int64_t parsed = 7;
        ASSERT_TRUE(service::ParseTimeLeft(service::FormatTimeLeft(ms), parsed)) << ms;
        EXPECT_EQ(parsed, ms);
    }
    for (const int minutes : {15, 30, 60}) {
        int parsed = 0;
        ASSERT_TRUE(service::ParseGrant(service::FormatGrant(minutes), parsed));
        EXPECT_EQ(parsed, minutes);
    }
    std::int64_t ms = 7;
    int minutes = 7;
    // The sixteen nines fit in 64 bits, so that line is refused by a limit of the parser and not
    // by overflow.
    for (const char* junk : {"left ", "left -2", "left 1e3", "left  5", "left 9999999999999999", "grant 5"})
        EXPECT_FALSE(service::ParseTimeLeft(junk, ms)) << junk;
    // 1441 is one more than the 24 * 60 = 1440 minutes of a day.
    for (const char* junk : {"grant ", "grant 0", "grant -1", "grant 1441", "grant 15 ", "left 15"})
        EXPECT_FALSE(service::ParseGrant(junk, minutes)) << junk;
    // All the junk lines share these two variables, so one look after the loops shows that no
    // refused line wrote to them.
    EXPECT_EQ(ms, 7);
    EXPECT_EQ(minutes, 7);
}

TEST(SettingsProtocol, TheClientSeesWhatWasRefused)
{
    Answer refused;
    refused.kind = Answer::Kind::Refused;
    refused.refused = {"[] Admin", "[bob] LockPwd"};
    try {
        ThrowUnlessDone(FormatAnswer(refused));
        FAIL() << "no exception";
    } catch (const ChangesRefused& e) {
        EXPECT_EQ(refused.refused, e.Refused());
        const std::string text = e.what();
        EXPECT_NE(std::string::npos, text.find("[bob] LockPwd"));
        EXPECT_NE(std::string::npos, text.find("[] Admin"));
    }
    EXPECT_NO_THROW(ThrowUnlessDone("DONE\n"));
    EXPECT_THROW(ThrowUnlessDone("FAILED\nFile access denied"), std::runtime_error);
    // An answer with nothing in it counts as a failure, so silence can't pass for a finished save.
    EXPECT_THROW(ThrowUnlessDone(""), std::runtime_error);
    EXPECT_THROW(ThrowUnlessDone("maybe\n"), std::runtime_error);
    Request request;
    EXPECT_FALSE(ParseRequest("DELETE x\n", request));
    EXPECT_FALSE(ParseRequest("SAVE", request));
    // A read's answer carries the file after its first line, byte for byte.
    Answer done;
    // The body holds line ends of its own and a spare one at the end, so only the first line end
    // of the answer may separate the two parts.
    done.body = "[alice]\r\nTimeOut=30\r\n\n";
    Answer back;
    ASSERT_TRUE(ParseAnswer(FormatAnswer(done), back));
    EXPECT_EQ(Answer::Kind::Done, back.kind);
    EXPECT_EQ(done.body, back.body);
    ASSERT_TRUE(ParseRequest(FormatRequest({RequestKind::Read, "", ""}), request));
    EXPECT_EQ(RequestKind::Read, request.kind);
    ASSERT_TRUE(ParseRequest(FormatRequest({RequestKind::Read, kReadWithHashes, ""}), request));
    EXPECT_EQ(RequestKind::Read, request.kind);
    EXPECT_EQ(kReadWithHashes, request.argument);
    ASSERT_TRUE(ParseRequest(FormatRequest({RequestKind::Status, "", ""}), request));
    EXPECT_EQ(RequestKind::Status, request.kind);
    // Passwords are checked on the session pipe, never handed to the settings pipe.
    EXPECT_FALSE(ParseRequest("UPGRADE Profile\nsecret", request));
}

}  // namespace
}  // namespace service
