#include "service/program/session_pipe.h"

#include <utility>

#include "service/program/event_log.h"
#include "service/program/pipe_server.h"

namespace service {

namespace {

constexpr DWORD kBufferBytes = 512;
// Room for the order line; the copy reads it at once.
constexpr DWORD kOrderTimeoutMs = 2000;
// The copy waits for its answer; one that does not take it is not a copy.
constexpr DWORD kAnswerTimeoutMs = 2000;
// How long a name another process holds is left before it is tried again.
constexpr DWORD kRetryMs = 1000;
constexpr DWORD kReconnectMs = 20;
// How long the lock's choice of more time may take after the administrator's password.
constexpr ULONGLONG kGrantChoiceMs = 120'000;

}  // namespace

SessionPipe::SessionPipe(std::string name, std::string sddl, Admit admit, Hear hear, Check check, Sign alive,
                         Sign answered, TimeLeft timeLeft)
    : name_(std::move(name)),
      sddl_(std::move(sddl)),
      admit_(std::move(admit)),
      hear_(std::move(hear)),
      check_(std::move(check)),
      alive_(std::move(alive)),
      answered_(std::move(answered)),
      timeLeft_(std::move(timeLeft)),
      stop_(NewEvent(EventReset::Manual))
{
}

SessionPipe::~SessionPipe() { Stop(); }

void SessionPipe::Start()
{
    if (!thread_.joinable())
        thread_ = std::thread(&SessionPipe::Serve, this);
}

void SessionPipe::Stop()
{
    if (!thread_.joinable())
        return;
    SetEvent(stop_.Get());
    thread_.join();
}

void SessionPipe::Serve()
{
    // The name must be this process's own: where another program made it first, it is not
    // served (that program's clients are its own), and it is made as soon as it is free.
    ServerPipe pipe(name_, sddl_, PipeMode::Bytes, Instance::First, 1, kBufferBytes);
    for (bool recorded = false; !pipe.Made(); recorded = true) {
        if (!recorded)
            RecordProblem(EventType::Error, "The pipe " + name_ +
                                                " could not be made (another program may hold the name): " +
                                                ErrorText(GetLastError()) + ".");
        if (WaitForSingleObject(stop_.Get(), kRetryMs) == WAIT_OBJECT_0)
            return;
        pipe = ServerPipe(name_, sddl_, PipeMode::Bytes, Instance::First, 1, kBufferBytes);
    }

    // The one instance stays until the stop: a client that goes is disconnected and the next
    // awaited, so the name is never free for another program to make after a kill.
    for (;; pipe.Disconnect()) {
        const IoResult connected = pipe.Connect(stop_.Get());
        if (connected == IoResult::Stopped)
            return;
        if (connected != IoResult::Done) {
            // A client that came and went before it was seen; a moment keeps a broken instance
            // from spinning.
            if (WaitForSingleObject(stop_.Get(), kReconnectMs) == WAIT_OBJECT_0)
                return;
            continue;
        }
        const unsigned long client = pipe.ClientProcessId();
        const std::optional<StartOrder> order = client ? admit_(client) : std::nullopt;
        if (!order)
            continue;  // a stranger: dropped, unanswered
        const IoResult ordered = pipe.Write(FormatStartOrder(*order) + "\n", stop_.Get(), kOrderTimeoutMs);
        if (ordered == IoResult::Stopped)
            return;
        if (ordered == IoResult::Done)
            answered_(client);

        // The copy speaks at each change of its state, which may be hours apart, and beats in
        // between; whether it beats on time is the supervisor's to judge, so the read waits on.
        std::string pending;
        IoResult read = ordered;
        // When this pipe last answered Administrator to a check: spent by the grant after it or
        // by the next check, and good for a choice's while. A copy cannot grant itself time.
        bool administratorChecked = false;
        ULONGLONG checkedAt = 0;
        while (read == IoResult::Done) {
            read = pipe.Read(pending, kMaxLineBytes, stop_.Get(), kForever);
            for (auto end = pending.find('\n'); read == IoResult::Done && end != std::string::npos;
                 end = pending.find('\n')) {
                ClientReport report;
                std::string typed;
                int minutes = 0;
                const std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                if (ParseAlive(line)) {
                    alive_(client);
                } else if (ParseReport(line, report)) {
                    hear_(client, report);
                } else if (ParseCheck(line, typed)) {
                    const CheckAnswer answer = check_(client, typed);
                    administratorChecked = answer.kind == CheckAnswer::Kind::Administrator;
                    checkedAt = GetTickCount64();
                    read = pipe.Write(FormatCheckAnswer(answer) + "\n", stop_.Get(), kAnswerTimeoutMs);
                    if (read == IoResult::Done)
                        answered_(client);
                } else if (ParseTimeLeftQuery(line) || ParseGrant(line, minutes)) {
                    const bool allowed = administratorChecked && GetTickCount64() - checkedAt <= kGrantChoiceMs;
                    const std::int64_t left = minutes > 0 && !allowed ? 0 : timeLeft_(client, minutes);
                    if (minutes > 0)
                        administratorChecked = false;
                    read = pipe.Write(FormatTimeLeft(left) + "\n", stop_.Get(), kAnswerTimeoutMs);
                    if (read == IoResult::Done)
                        answered_(client);
                } else {
                    read = IoResult::Failed;  // no copy sends it: the client is dropped
                }
            }
        }
        if (read == IoResult::Stopped)
            return;
        // The client went or sent a line no copy sends: the instance waits for the next.
    }
}

}  // namespace service
