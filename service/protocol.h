// What goes over the Vardex service's pipes, for both ends: the service program and vardex.exe
// include this and nothing of each other. Portable, so every line's format is tested natively.
//
// The session pipe ("\\.\pipe\VardexService-<session>", one per interactive session): the
// service writes one start-order line to the copy it started, then reads that copy's state
// lines. The settings pipe (names::kSettingsPipe, one per machine): one request per
// connection, one answer.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace service {

// ---- The session pipe

// One pipe per session: its access list names that session's user.
std::string SessionPipeName(unsigned long sessionId);

// What a vardex.exe of the session last told the service.
struct ClientReport {
    bool locked = false;
    bool hoursOut = false;
    std::int64_t graceLeftMs = 0;  // with hoursOut: time left before the forced shutdown
    bool exiting = false;          // the user confirmed Exit: the copy ends on purpose
};

// What the service asks of a copy it started: lock at once, and the hours' grace left
// (>= 0) when they had run out.
struct StartOrder {
    bool lockAtOnce = false;
    std::int64_t graceLeftMs = -1;
};

// One line each way, without its line end. The client sends its state; the service answers a
// new copy with what it must do at start.
std::string FormatReport(const ClientReport& report);
bool ParseReport(const std::string& line, ClientReport& report);
std::string FormatStartOrder(const StartOrder& order);
bool ParseStartOrder(const std::string& line, StartOrder& order);

// The copy's sign of life: its UI thread writes this line every kAliveIntervalMs (a hung or
// suspended thread misses it). The service replaces a copy it has not heard from, nor answered,
// for kAliveLimitMs; before the copy's first state report, which comes once its settings are
// loaded, for kFirstReportLimitMs.
std::string FormatAlive();
bool ParseAlive(const std::string& line);
constexpr std::int64_t kAliveIntervalMs = 3'000;
constexpr std::int64_t kAliveLimitMs = 10'000;
constexpr std::int64_t kFirstReportLimitMs = 30'000;
// Room for missed beats: a busy machine must not get healthy copies replaced.
static_assert(kAliveLimitMs >= 3 * kAliveIntervalMs && kFirstReportLimitMs > kAliveLimitMs);

// A password the copy asks the service to check, the typed text (UTF-8) as hex digits: the
// service checks it against the file and counts it for the session's account.
std::string FormatCheck(const std::string& typed);
bool ParseCheck(const std::string& line, std::string& typed);

// The service's one line after a check.
struct CheckAnswer {
    enum class Kind {
        Profile,        // the account's own password
        Administrator,  // the administrator's password
        Wrong,          // neither; waitMs: the wait before the next try is checked
        Waiting,        // not checked: a wait of waitMs is still running
    };
    Kind kind = Kind::Wrong;
    std::uint64_t waitMs = 0;
};
std::string FormatCheckAnswer(const CheckAnswer& answer);
bool ParseCheckAnswer(const std::string& line, CheckAnswer& answer);

// How long the session's account has left today, as the service judges it (its window, its
// allowance, time granted): the copy asks, the service answers the milliseconds, -1 for no end.
std::string FormatTimeLeftQuery();
bool ParseTimeLeftQuery(const std::string& line);
std::string FormatTimeLeft(std::int64_t ms);
bool ParseTimeLeft(const std::string& line, std::int64_t& ms);

// More time for today, asked at the hours' end lock; granted only after the service itself
// answered Administrator to a check from this copy. Answered by the time left (0: refused).
std::string FormatGrant(int minutes);
// The choices the lock offers.
inline constexpr int kGrantMinutes[] = {15, 30, 60};
bool ParseGrant(const std::string& line, int& minutes);

// No line of either kind is longer: a peer that sends more is not a copy of vardex.exe.
constexpr std::size_t kMaxLineBytes = 4096;

// ---- The settings pipe

// Larger requests are not read: a settings file is a few kilobytes.
constexpr std::size_t kMaxRequestBytes = 1 << 20;

enum class RequestKind {
    Save,         // the body: the whole settings file as the client would write it
    AppendLog,    // the body: one log line, CR LF ended, for the peer's own log
    ClearLog,     // the argument: whose log
    Read,         // the answer's body: the settings file without its passwords; the argument
                  // kReadWithHashes: with them, for the administrator
    BootOptions,  // the argument: "read", or "set" with the options (FormatBootOptions) as body
    Status,       // the answer's body: the peer's own session as its copy last reported it
                  // (FormatReport), empty when the service knows no copy there
};

// Read's argument for an export that moves to another PC.
inline constexpr char kReadWithHashes[] = "hashes";

// BootOptions' arguments.
inline constexpr char kReadBootOptions[] = "read";
inline constexpr char kSetBootOptions[] = "set";

struct Request {
    RequestKind kind = RequestKind::Save;
    std::string argument;
    std::string body;
};

std::string FormatRequest(const Request& request);
bool ParseRequest(const std::string& text, Request& request);

struct Answer {
    enum class Kind { Done, Refused, Failed };
    Kind kind = Kind::Done;
    std::string body;                  // with Done: what was asked for (Read, a BOOT read)
    std::vector<std::string> refused;  // with Refused: what was not allowed
    std::string error;                 // with Failed: why nothing was written
};

std::string FormatAnswer(const Answer& answer);
bool ParseAnswer(const std::string& text, Answer& answer);

// The answer as the client acts on it: Refused throws ChangesRefused, Failed and an
// unreadable answer std::runtime_error.
class ChangesRefused : public std::runtime_error {
public:
    explicit ChangesRefused(const std::vector<std::string>& refused);
    const std::vector<std::string>& Refused() const { return refused_; }

private:
    std::vector<std::string> refused_;
};
void ThrowUnlessDone(const std::string& answerText);

// The client's end: sends a formatted request, returns the answer's text; throws
// std::runtime_error when the service cannot be reached.
using SettingsSender = std::function<std::string(const std::string& request)>;

}  // namespace service
