// The service's pipe servers with real pipes in this process: the request pipe's bounds (the
// time a client may stay silent, the clients served at once, the threads that costs) and its
// stop; the session pipe's stranger, its stop while the copy is silent, the one instance it
// keeps between clients, and its access list.
#include "service/program/pipe_server.h"

#include <windows.h>
#include <sddl.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/handles.h"
#include "service/program/session_launch.h"
#include "service/program/session_pipe.h"

namespace {

using platform::OwnedHandle;

// Generous: what is waited for comes at once, or after a time-out of a few hundred ms.
constexpr DWORD kPatienceMs = 5000;
const char kEveryone[] = "D:P(A;;GA;;;WD)";

std::string PipeName(const char* what)
{
    return "\\\\.\\pipe\\VardexTest-" + std::string(what) + "-" + std::to_string(GetCurrentProcessId());
}

int ThreadsOfThisProcess()
{
    const OwnedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    int count = 0;
    for (BOOL more = Thread32First(snapshot.Get(), &entry); more; more = Thread32Next(snapshot.Get(), &entry))
        count += entry.th32OwnerProcessID == GetCurrentProcessId();
    return count;
}

enum class Heard { Text, Closed, Nothing };

// A client end opened for overlapped reads, so that a read can be given up.
class Client {
public:
    Client(const std::string& name, DWORD mode)
    {
        const ULONGLONG until = GetTickCount64() + kPatienceMs;
        while (!pipe_ && GetTickCount64() < until) {
            pipe_.Reset(CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OVERLAPPED, nullptr));
            if (!pipe_ && GetLastError() == ERROR_PIPE_BUSY)
                WaitNamedPipeA(name.c_str(), 100);
            else if (!pipe_)
                Sleep(10);
        }
        if (pipe_ && mode == PIPE_READMODE_MESSAGE)
            SetNamedPipeHandleState(pipe_.Get(), &mode, nullptr, nullptr);
    }

    bool Connected() const { return static_cast<bool>(pipe_); }

    bool Send(const std::string& text)
    {
        OVERLAPPED overlapped{};
        overlapped.hEvent = event_.Get();
        DWORD written = 0;
        if (!WriteFile(pipe_.Get(), text.data(), static_cast<DWORD>(text.size()), nullptr, &overlapped) &&
            GetLastError() != ERROR_IO_PENDING)
            return false;
        if (WaitForSingleObject(event_.Get(), kPatienceMs) != WAIT_OBJECT_0) {
            CancelIoEx(pipe_.Get(), &overlapped);
            GetOverlappedResult(pipe_.Get(), &overlapped, &written, TRUE);
            return false;
        }
        return GetOverlappedResult(pipe_.Get(), &overlapped, &written, FALSE) && written == text.size();
    }

    // What the server sends within timeoutMs, or that it dropped this client.
    Heard Hear(std::string& text, DWORD timeoutMs)
    {
        char buffer[256];
        OVERLAPPED overlapped{};
        overlapped.hEvent = event_.Get();
        DWORD read = 0;
        if (!ReadFile(pipe_.Get(), buffer, sizeof buffer, nullptr, &overlapped) && GetLastError() != ERROR_IO_PENDING)
            return Heard::Closed;
        if (WaitForSingleObject(event_.Get(), timeoutMs) != WAIT_OBJECT_0) {
            CancelIoEx(pipe_.Get(), &overlapped);
            GetOverlappedResult(pipe_.Get(), &overlapped, &read, TRUE);
            return Heard::Nothing;
        }
        if (!GetOverlappedResult(pipe_.Get(), &overlapped, &read, FALSE) && GetLastError() != ERROR_MORE_DATA)
            return Heard::Closed;
        text.assign(buffer, read);
        return Heard::Text;
    }

private:
    OwnedHandle event_{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    OwnedHandle pipe_;
};

// Short requests come back whole, long ones as their length.
service::RequestPipeServer::Handler Echo()
{
    return [](HANDLE, const std::string& request) {
        return request.size() <= 64 ? "heard:" + request : "length:" + std::to_string(request.size());
    };
}

TEST(RequestPipeServer, AnswersARequestAndDropsAClientThatSendsNothingInTime)
{
    service::RequestLimits limits;
    // Long enough that a loaded machine's pause between a client's connect and its write is
    // not taken for silence; short against the client's patience.
    limits.requestTimeoutMs = 1500;
    limits.maxRequestBytes = 20000;
    const std::string name = PipeName("answers");
    service::RequestPipeServer server(name, kEveryone, limits, Echo());
    ASSERT_TRUE(server.Start()) << GetLastError();

    std::string answer;
    {
        // Gone before the next clients, so that it holds none of the server's places.
        Client asking(name, PIPE_READMODE_MESSAGE);
        ASSERT_TRUE(asking.Connected());
        ASSERT_TRUE(asking.Send("SAVE x\nbody"));
        ASSERT_EQ(asking.Hear(answer, kPatienceMs), Heard::Text);
        EXPECT_EQ(answer, "heard:SAVE x\nbody");
    }

    // A request longer than a read is read whole; past the limit the handler is given nothing
    // to act on.
    for (const auto& [length, expected] : {std::pair<std::size_t, std::string>{10000, "length:10000"},
                                           std::pair<std::size_t, std::string>{30000, "heard:"}}) {
        Client sending(name, PIPE_READMODE_MESSAGE);
        ASSERT_TRUE(sending.Connected());
        ASSERT_TRUE(sending.Send(std::string(length, 'x')));
        ASSERT_EQ(sending.Hear(answer, kPatienceMs), Heard::Text) << length;
        EXPECT_EQ(answer, expected) << length;
    }

    Client silent(name, PIPE_READMODE_MESSAGE);
    ASSERT_TRUE(silent.Connected());
    EXPECT_EQ(silent.Hear(answer, kPatienceMs), Heard::Closed) << "a silent client was kept past its time";
}

// Silent clients in their hundreds: as many are served as the cap allows, the others are
// dropped at once (not queued), the threads stay bounded, and the stop ends the held ones.
TEST(RequestPipeServer, ClientsBeyondTheCapAreDroppedAtOnceAndStopEndsTheHeldOnes)
{
    service::RequestLimits limits;
    limits.requestTimeoutMs = 60000;  // held for the whole test unless stopped
    limits.maxClients = 4;
    limits.maxClientsPerProcess = 4;  // every client here is this process
    const std::string name = PipeName("cap");
    const int before = ThreadsOfThisProcess();
    auto server = std::make_unique<service::RequestPipeServer>(name, kEveryone, limits, Echo());
    ASSERT_TRUE(server->Start());

    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 200; ++i) {
        clients.push_back(std::make_unique<Client>(name, PIPE_READMODE_MESSAGE));
        ASSERT_TRUE(clients.back()->Connected()) << "client " << i;
    }
    const int during = ThreadsOfThisProcess();
    EXPECT_LE(during, before + 1 + static_cast<int>(limits.maxClients)) << "one thread per client";

    int dropped = 0;
    std::vector<Client*> held;
    for (const auto& client : clients) {
        std::string heard;
        const Heard got = client->Hear(heard, 100);
        EXPECT_NE(got, Heard::Text) << heard;
        if (got == Heard::Closed)
            ++dropped;
        else
            held.push_back(client.get());
    }
    EXPECT_EQ(held.size(), limits.maxClients);
    EXPECT_EQ(server->Serving(), limits.maxClients);
    EXPECT_EQ(dropped, 200 - static_cast<int>(limits.maxClients));

    // At the cap a request is refused, not kept waiting.
    Client late(name, PIPE_READMODE_MESSAGE);
    ASSERT_TRUE(late.Connected());
    late.Send("SAVE x\n");
    std::string heard;
    EXPECT_EQ(late.Hear(heard, kPatienceMs), Heard::Closed) << heard;

    server->Stop();
    for (Client* client : held)
        EXPECT_EQ(client->Hear(heard, kPatienceMs), Heard::Closed) << "a held client outlived the stop";
    server.reset();
    clients.clear();
    EXPECT_LE(ThreadsOfThisProcess(), before) << "a thread of the server outlived it";
}

TEST(RequestPipeServer, OneProcessIsServedNoMoreThanItsShare)
{
    service::RequestLimits limits;
    limits.requestTimeoutMs = 60000;
    limits.maxClients = 8;
    limits.maxClientsPerProcess = 2;
    const std::string name = PipeName("share");
    service::RequestPipeServer server(name, kEveryone, limits, Echo());
    ASSERT_TRUE(server.Start());
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 6; ++i) {
        clients.push_back(std::make_unique<Client>(name, PIPE_READMODE_MESSAGE));
        ASSERT_TRUE(clients.back()->Connected());
    }
    int closed = 0;
    for (const auto& client : clients) {
        std::string heard;
        closed += client->Hear(heard, 100) == Heard::Closed;
    }
    EXPECT_EQ(closed, 4);
    EXPECT_EQ(server.Serving(), 2u);
}

// The session pipe: the first client is a stranger that connects and says nothing; the copy
// that comes next gets its order and is heard, line by line however its writes split them, its
// heartbeat too; a line no copy sends drops it, and the next copy is answered in its turn.
TEST(SessionPipe, AStrangerHoldsNothingAndTheCopyIsAnsweredAndHeardUntilTheStop)
{
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<service::ClientReport> reports;
    std::atomic<int> connections{0};
    std::atomic<int> beats{0};
    std::atomic<int> answered{0};
    const std::string name = PipeName("session");
    service::SessionPipe pipe(
        name, kEveryone,
        [&](unsigned long processId) -> std::optional<service::StartOrder> {
            EXPECT_EQ(processId, GetCurrentProcessId());
            if (connections++ == 0)
                return std::nullopt;
            return service::StartOrder{true, 5000};
        },
        [&](unsigned long, const service::ClientReport& report) {
            std::lock_guard<std::mutex> lock(mutex);
            reports.push_back(report);
            changed.notify_all();
        },
        [](unsigned long, const std::string&) { return service::CheckAnswer{}; },
        [&](unsigned long processId) {
            EXPECT_EQ(processId, GetCurrentProcessId());
            std::lock_guard<std::mutex> lock(mutex);
            ++beats;
            changed.notify_all();
        },
        [&](unsigned long processId) {
            EXPECT_EQ(processId, GetCurrentProcessId());
            ++answered;
        },
        [](unsigned long, int) { return std::int64_t{-1}; });
    pipe.Start();

    Client stranger(name, PIPE_READMODE_BYTE);
    ASSERT_TRUE(stranger.Connected());
    Client copy(name, PIPE_READMODE_BYTE);
    ASSERT_TRUE(copy.Connected()) << "the silent stranger held the pipe";
    std::string heard;
    EXPECT_EQ(stranger.Hear(heard, kPatienceMs), Heard::Closed) << "the stranger was answered: " << heard;
    ASSERT_EQ(copy.Hear(heard, kPatienceMs), Heard::Text);
    EXPECT_EQ(heard, "lock=1 grace=5000\n");

    ASSERT_TRUE(copy.Send("locked=1 hours=out gr"));
    ASSERT_TRUE(copy.Send("ace=250 exiting=0\nlocked=0 hours=in grace=0 exiting=1\n"));
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(
            changed.wait_for(lock, std::chrono::milliseconds(kPatienceMs), [&] { return reports.size() == 2; }));
        EXPECT_TRUE(reports[0].locked && reports[0].hoursOut && !reports[0].exiting);
        EXPECT_EQ(reports[0].graceLeftMs, 250);
        EXPECT_TRUE(!reports[1].locked && reports[1].exiting);
    }
    EXPECT_EQ(answered.load(), 1) << "the stranger counted as answered, or the copy did not";

    ASSERT_TRUE(copy.Send("ali"));
    ASSERT_TRUE(copy.Send("ve\nalive\n"));
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::milliseconds(kPatienceMs), [&] { return beats == 2; }));
        EXPECT_EQ(reports.size(), 2u) << "a beat was taken for a report";
    }
    ASSERT_TRUE(copy.Send("open=sesame\nalive\n"));
    EXPECT_EQ(copy.Hear(heard, kPatienceMs), Heard::Closed) << "a line no copy sends did not drop the client";
    EXPECT_EQ(beats.load(), 2) << "heard after the line that dropped it";

    Client next(name, PIPE_READMODE_BYTE);
    ASSERT_TRUE(next.Connected());
    ASSERT_EQ(next.Hear(heard, kPatienceMs), Heard::Text);
    EXPECT_EQ(answered.load(), 2);

    // The copy says nothing more for now: the stop ends the wait for its next line.
    pipe.Stop();
    EXPECT_EQ(next.Hear(heard, kPatienceMs), Heard::Closed);
}

// Between one client and the next the session pipe's instance stays: at no moment can another
// instance of the name be made (here the one-instance limit refuses it; on Windows the access
// list too), and each new client is served by the same instance.
TEST(SessionPipe, KeepsItsOneInstanceBetweenClients)
{
    const std::string name = PipeName("kept");
    service::SessionPipe pipe(
        name, kEveryone, [](unsigned long) { return std::optional<service::StartOrder>(service::StartOrder{}); },
        [](unsigned long, const service::ClientReport&) {},
        [](unsigned long, const std::string&) { return service::CheckAnswer{}; }, [](unsigned long) {},
        [](unsigned long) {}, [](unsigned long, int) { return std::int64_t{-1}; });
    pipe.Start();

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("client " + std::to_string(round + 1));
        {
            Client copy(name, PIPE_READMODE_BYTE);
            ASSERT_TRUE(copy.Connected());
            std::string heard;
            ASSERT_EQ(copy.Hear(heard, kPatienceMs), Heard::Text);
            EXPECT_EQ(heard, "lock=0 grace=-1\n");
        }
        // The client has gone: the name is tried as a stranger would, over and over.
        int made = 0;
        for (const ULONGLONG until = GetTickCount64() + 300; GetTickCount64() < until;) {
            const OwnedHandle other(
                CreateNamedPipeA(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 512, 512, 0, nullptr));
            made += static_cast<bool>(other);
        }
        EXPECT_EQ(made, 0) << "another instance of the name was made after the client went";
    }
    pipe.Stop();
}

// The session user may read and write the pipe but not make an instance of it.
TEST(SessionPipeSecurity, TheUserMayTalkButNotServe)
{
    HANDLE opened = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &opened));
    const OwnedHandle token(opened);
    const std::string sddl = service::SessionPipeSecurity(token.Get());

    PSECURITY_DESCRIPTOR made = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1, &made, nullptr))
        << sddl;
    const platform::OwnedLocal descriptor(made);
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor.Get(), &present, &dacl, &defaulted));
    ASSERT_TRUE(present && dacl);

    DWORD size = 0;
    GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
    std::vector<BYTE> user(size);
    ASSERT_TRUE(GetTokenInformation(token.Get(), TokenUser, user.data(), size, &size));
    const PSID us = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;

    ACCESS_MASK ours = 0;
    int aces = 0;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        ASSERT_TRUE(GetAce(dacl, i, &ace));
        const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        ASSERT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
        ++aces;
        if (EqualSid(const_cast<DWORD*>(&allowed->SidStart), us))
            ours |= allowed->Mask;
    }
    EXPECT_EQ(aces, 2) << sddl;  // SYSTEM and the user, nobody else
    EXPECT_EQ(ours & (FILE_READ_DATA | FILE_WRITE_DATA | SYNCHRONIZE), FILE_READ_DATA | FILE_WRITE_DATA | SYNCHRONIZE)
        << sddl;
    EXPECT_EQ(ours & (FILE_CREATE_PIPE_INSTANCE | GENERIC_WRITE | GENERIC_ALL | WRITE_DAC | WRITE_OWNER), 0u) << sddl;
}

// A check is answered on the pipe with one line, between state lines, in the order asked;
// a line no copy sends drops the client.
TEST(SessionPipe, ChecksAreAnsweredAndJunkDropsTheClient)
{
    std::mutex mutex;
    std::vector<std::string> asked;
    int reports = 0;
    // The start order and each answer: the copy's silence counts from the service's last word.
    int answered = 0;
    const std::string name = PipeName("check");
    service::SessionPipe pipe(
        name, kEveryone, [](unsigned long) { return std::optional<service::StartOrder>(service::StartOrder{}); },
        [&](unsigned long, const service::ClientReport&) {
            std::lock_guard<std::mutex> lock(mutex);
            ++reports;
        },
        [&](unsigned long processId, const std::string& typed) {
            EXPECT_EQ(processId, GetCurrentProcessId());
            std::lock_guard<std::mutex> lock(mutex);
            asked.push_back(typed);
            if (typed == "right")
                return service::CheckAnswer{service::CheckAnswer::Kind::Profile, 0};
            return service::CheckAnswer{service::CheckAnswer::Kind::Wrong, 30000 * asked.size()};
        },
        [](unsigned long) {},
        [&](unsigned long) {
            std::lock_guard<std::mutex> lock(mutex);
            ++answered;
        },
        [](unsigned long, int) { return std::int64_t{-1}; });
    pipe.Start();

    Client copy(name, PIPE_READMODE_BYTE);
    ASSERT_TRUE(copy.Connected());
    std::string heard;
    ASSERT_EQ(copy.Hear(heard, kPatienceMs), Heard::Text);
    const struct {
        std::string sent;
        const char* answer;
    } exchanges[] = {
        {service::FormatCheck("guess") + "\n", "wrong 30000\n"},
        {"locked=1 hours=in grace=0 exiting=0\n" + service::FormatCheck("p\u00e4ss word") + "\n", "wrong 60000\n"},
        {service::FormatCheck("right") + "\n", "right profile\n"},
    };
    for (const auto& exchange : exchanges) {
        ASSERT_TRUE(copy.Send(exchange.sent));
        std::string answer;
        while (answer.find('\n') == std::string::npos) {
            std::string more;
            ASSERT_EQ(copy.Hear(more, kPatienceMs), Heard::Text) << exchange.sent;
            answer += more;
        }
        EXPECT_EQ(answer, exchange.answer);
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(asked, (std::vector<std::string>{"guess", "p\u00e4ss word", "right"}));
        EXPECT_EQ(reports, 1);
        EXPECT_EQ(answered, 4);
    }

    ASSERT_TRUE(copy.Send("check zz\n"));
    EXPECT_EQ(copy.Hear(heard, kPatienceMs), Heard::Closed) << heard;
    pipe.Stop();
    EXPECT_EQ(asked.size(), 3u);
}

// More time reaches the service only right after it answered the administrator's password on
// the same pipe, once per answer: a copy asking for time on its own, or with the account's own
// password, is answered 0 and nothing is granted.
TEST(SessionPipe, MoreTimeOnlyRightAfterTheAdministratorsPassword)
{
    std::mutex mutex;
    std::vector<int> granted;
    const std::string name = PipeName("grant");
    service::SessionPipe pipe(
        name, kEveryone, [](unsigned long) { return std::optional<service::StartOrder>(service::StartOrder{}); },
        [](unsigned long, const service::ClientReport&) {},
        [](unsigned long, const std::string& typed) {
            if (typed == "admin")
                return service::CheckAnswer{service::CheckAnswer::Kind::Administrator, 0};
            if (typed == "own")
                return service::CheckAnswer{service::CheckAnswer::Kind::Profile, 0};
            return service::CheckAnswer{service::CheckAnswer::Kind::Wrong, 0};
        },
        [](unsigned long) {}, [](unsigned long) {},
        [&](unsigned long, int minutes) {
            std::lock_guard<std::mutex> lock(mutex);
            if (minutes > 0)
                granted.push_back(minutes);
            return std::int64_t{minutes * 60'000 + 5};
        });
    pipe.Start();

    Client copy(name, PIPE_READMODE_BYTE);
    ASSERT_TRUE(copy.Connected());
    std::string heard;
    ASSERT_EQ(copy.Hear(heard, kPatienceMs), Heard::Text);
    const struct {
        std::string sent;
        const char* answer;
    } exchanges[] = {
        {service::FormatTimeLeftQuery() + "\n", "left 5\n"},
        {service::FormatGrant(60) + "\n", "left 0\n"},  // on its own
        {service::FormatCheck("own") + "\n", "right profile\n"},
        {service::FormatGrant(60) + "\n", "left 0\n"},  // the account's own password
        {service::FormatCheck("admin") + "\n", "right admin\n"},
        {service::FormatTimeLeftQuery() + "\n", "left 5\n"},  // a tick's question in between
        {service::FormatGrant(30) + "\n", "left 1800005\n"},
        {service::FormatGrant(30) + "\n", "left 0\n"},  // spent
        {service::FormatCheck("admin") + "\n", "right admin\n"},
        {service::FormatCheck("guess") + "\n", "wrong 0\n"},
        {service::FormatGrant(15) + "\n", "left 0\n"},  // a wrong one after it
    };
    for (const auto& exchange : exchanges) {
        ASSERT_TRUE(copy.Send(exchange.sent));
        std::string answer;
        while (answer.find('\n') == std::string::npos) {
            std::string more;
            ASSERT_EQ(copy.Hear(more, kPatienceMs), Heard::Text) << exchange.sent;
            answer += more;
        }
        EXPECT_EQ(answer, exchange.answer) << exchange.sent;
    }
    pipe.Stop();
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(granted, std::vector<int>{30});
}

}  // namespace
