// The server ends of the service's named pipes. Every wait is overlapped I/O against a stop
// event, so nothing a client does or fails to do can hold a thread of the service past its
// stop; and the request pipe serves a bounded number of clients at once, each for a bounded
// time.
#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/win32/handles.h"

namespace service {

enum class PipeMode { Bytes, Messages };
// The first instance of a name fails where another process already serves it.
enum class Instance { First, Another };

enum class IoResult {
    Done,
    Stopped,   // the stop event was set
    TimedOut,  // the time given ran out
    TooLong,   // a message longer than the reader takes
    Failed,    // the client went, or the call failed
};

// Milliseconds a wait may last; kForever for none.
constexpr DWORD kForever = INFINITE;

// An event made unset: a manual one stays set for every waiter (a stop), an automatic one wakes
// one wait (a nudge).
enum class EventReset { Manual, Automatic };
platform::OwnedHandle NewEvent(EventReset reset);

// One instance of a pipe, on this machine only, with the access list of a security-descriptor
// string.
class ServerPipe {
public:
    ServerPipe() = default;
    ServerPipe(const std::string& name, const std::string& sddl, PipeMode mode, Instance instance, DWORD maxInstances,
               DWORD bufferBytes);
    ServerPipe(ServerPipe&&) = default;
    ServerPipe& operator=(ServerPipe&&) = default;

    // False when the instance could not be made; GetLastError() says why.
    bool Made() const { return static_cast<bool>(pipe_) && static_cast<bool>(event_); }
    HANDLE Get() const { return pipe_.Get(); }

    // Waits for a client.
    IoResult Connect(HANDLE stop);
    // The client's process, 0 when Windows does not say.
    unsigned long ClientProcessId() const;
    // Message mode: one whole message, at most maxBytes. Byte mode: what has arrived, at least
    // a byte, appended to text.
    IoResult Read(std::string& text, std::size_t maxBytes, HANDLE stop, DWORD timeoutMs);
    IoResult Write(const std::string& text, HANDLE stop, DWORD timeoutMs);
    // Waits until the client has closed its end, so that an answer written is read before the
    // instance is disconnected (DisconnectNamedPipe drops what is unread).
    IoResult WaitForClientClose(HANDLE stop, DWORD timeoutMs);
    // Drops the client; the instance may then connect another.
    void Disconnect();

private:
    // The outcome of an overlapped call that returned started.
    IoResult Finish(OVERLAPPED& overlapped, BOOL started, DWORD& bytes, HANDLE stop, DWORD timeoutMs);

    platform::OwnedHandle pipe_;
    platform::OwnedHandle event_;
    PipeMode mode_ = PipeMode::Bytes;
};

// The bounds of a request pipe.
struct RequestLimits {
    // From the connection to the whole request read; again for the answer to be taken.
    DWORD requestTimeoutMs = 2000;
    // Clients served at once, and of those from one process. A client beyond either is
    // connected and dropped at once, never queued.
    std::size_t maxClients = 8;
    std::size_t maxClientsPerProcess = 2;
    std::size_t maxRequestBytes = 1 << 20;
    DWORD bufferBytes = 64 * 1024;
};

// A message-mode pipe of one request and one answer per connection. A listener thread keeps an
// instance waiting for the next client; each client admitted is served on a worker thread of
// its own. Stop() ends them all.
class RequestPipeServer {
public:
    // Given the connected pipe (for impersonation) and the request, returns the answer. A request
    // longer than the limit arrives empty.
    using Handler = std::function<std::string(HANDLE pipe, const std::string& request)>;

    RequestPipeServer(std::string name, std::string sddl, RequestLimits limits, Handler handler);
    ~RequestPipeServer();
    RequestPipeServer(const RequestPipeServer&) = delete;
    RequestPipeServer& operator=(const RequestPipeServer&) = delete;

    // Makes the pipe's first instance and starts listening. False, with GetLastError(), when the
    // instance could not be made (another process serves the name).
    bool Start();
    // Stops listening, ends every client's wait and joins every thread. Idempotent.
    void Stop();

    // Clients being served now.
    std::size_t Serving();

private:
    struct Worker {
        std::thread thread;
        unsigned long processId = 0;
        bool done = false;
    };

    void Listen(ServerPipe pipe);
    void Serve(ServerPipe pipe, Worker* worker);
    // Joins the workers that have finished; the caller holds mutex_.
    void Reap();

    const std::string name_;
    const std::string sddl_;
    const RequestLimits limits_;
    const Handler handler_;
    platform::OwnedHandle stop_;
    std::thread listener_;
    std::mutex mutex_;
    std::list<std::unique_ptr<Worker>> workers_;
};

}  // namespace service
