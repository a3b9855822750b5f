/*
 * Serves named-pipe clients with overlapped calls whose outcome Finish settles against the stop
 * event and a time limit. A pipe has one event for all its calls, so only one call may run on it
 * at a time. The request server's listener thread connects a client, makes the next instance, and
 * moves the connected one to a worker thread, which reads, calls the handler, answers and
 * disconnects. The worker list and its done flags are shared between threads under mutex_.
 * Stopping sets the event, then joins the listener before the workers.
 */
#include "service/program/pipe_server.h"

#include <sddl.h>

#include <algorithm>
#include <utility>

#include "platform/win32/wide_text.h"

namespace service {

namespace {

constexpr BOOL kAnyOfThem = FALSE;
constexpr BOOL kUntilItEnds = TRUE;
constexpr BOOL kAsItStands = FALSE;

// What is left of a time-out that started at start.
DWORD Remaining(ULONGLONG start, DWORD timeoutMs)
{
    if (timeoutMs == kForever)
        return kForever;
    // Of 2000 ms with 1500 spent, 500 are left; with 2600 spent, 0, never a wrapped-around huge
    // wait. A wait of 0 still finds a call that has already finished.
    const ULONGLONG spent = GetTickCount64() - start;
    return spent >= timeoutMs ? 0 : static_cast<DWORD>(timeoutMs - spent);
}

}  // namespace

platform::OwnedHandle NewEvent(EventReset reset)
{
    constexpr BOOL kUnset = FALSE;
    return platform::OwnedHandle(CreateEventW(nullptr, reset == EventReset::Manual, kUnset, nullptr));
}

// A return before the pipe is made leaves pipe_ empty, which Made() reports as false.
ServerPipe::ServerPipe(const std::string& name, const std::string& sddl, PipeMode mode, Instance instance,
                       DWORD maxInstances, DWORD bufferBytes)
    : event_(NewEvent(EventReset::Manual)), mode_(mode)
{
    // An empty string would make a list that admits everybody.
    PSECURITY_DESCRIPTOR made = nullptr;
    if (sddl.empty() || !ConvertStringSecurityDescriptorToSecurityDescriptorW(platform::Wide(sddl).c_str(),
                                                                              SDDL_REVISION_1, &made, nullptr))
        return;
    const platform::OwnedLocal descriptor(made);
    // Only points to the descriptor, which must therefore outlive the CreateNamedPipeW call. FALSE
    // keeps child processes from inheriting the handle.
    SECURITY_ATTRIBUTES security{sizeof security, descriptor.Get(), FALSE};
    // Message read mode makes a read end at the message's end, and report ERROR_MORE_DATA when the
    // buffer is too small for it; Read builds on both.
    const DWORD type =
        mode == PipeMode::Messages ? PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE : PIPE_TYPE_BYTE | PIPE_READMODE_BYTE;
    pipe_.Reset(CreateNamedPipeW(
        platform::Wide(name).c_str(),
        PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (instance == Instance::First ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
        type | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, maxInstances, bufferBytes, bufferBytes, 0, &security));
}

// Call it straight after the overlapped call: it reads that call's GetLastError(), which another
// API call could overwrite.
IoResult ServerPipe::Finish(OVERLAPPED& overlapped, BOOL started, DWORD& bytes, HANDLE stop, DWORD timeoutMs)
{
    const DWORD error = started ? ERROR_SUCCESS : GetLastError();
    if (error == ERROR_IO_PENDING) {
        const HANDLE waits[] = {stop, event_.Get()};
        // When both are set the lower index is returned, so a stop wins over a call that finished
        // at the same moment.
        const DWORD which = WaitForMultipleObjects(2, waits, kAnyOfThem, timeoutMs);
        if (which != WAIT_OBJECT_0 + 1) {
            // The call must be over before its OVERLAPPED and buffer go.
            CancelIoEx(pipe_.Get(), &overlapped);
            // The result is ignored: even a call that completed before the cancel took hold is
            // reported as stopped or timed out.
            GetOverlappedResult(pipe_.Get(), &overlapped, &bytes, kUntilItEnds);
            if (which == WAIT_OBJECT_0)
                return IoResult::Stopped;
            return which == WAIT_TIMEOUT ? IoResult::TimedOut : IoResult::Failed;
        }
    } else if (error != ERROR_SUCCESS && error != ERROR_MORE_DATA) {
        return IoResult::Failed;
    }
    // The call is over by now, at once or after the wait, so this only fetches its byte count and
    // final status.
    if (GetOverlappedResult(pipe_.Get(), &overlapped, &bytes, kAsItStands))
        return IoResult::Done;
    // Part of a longer message was read; the reader goes on or gives up.
    return GetLastError() == ERROR_MORE_DATA ? IoResult::TooLong : IoResult::Failed;
}

IoResult ServerPipe::Connect(HANDLE stop)
{
    OVERLAPPED overlapped{};
    overlapped.hEvent = event_.Get();
    ResetEvent(event_.Get());
    const BOOL connected = ConnectNamedPipe(pipe_.Get(), &overlapped);
    // A client that came between the instance's making and this call is connected already.
    if (!connected && GetLastError() == ERROR_PIPE_CONNECTED)
        return IoResult::Done;
    DWORD bytes = 0;
    // No time limit: an instance may wait for its client until the stop event.
    return Finish(overlapped, connected, bytes, stop, kForever);
}

unsigned long ServerPipe::ClientProcessId() const
{
    ULONG id = 0;
    return GetNamedPipeClientProcessId(pipe_.Get(), &id) ? id : 0;
}

// One start time covers all pieces, so a client sending slowly gains no time. A 10000-byte message
// arrives as 4096, 4096 and 1808 bytes: the first two come back from Finish as TooLong, meaning
// more follows, and the last as Done.
IoResult ServerPipe::Read(std::string& text, std::size_t maxBytes, HANDLE stop, DWORD timeoutMs)
{
    const ULONGLONG start = GetTickCount64();
    char buffer[4096];
    for (;;) {
        OVERLAPPED overlapped{};
        overlapped.hEvent = event_.Get();
        ResetEvent(event_.Get());
        DWORD bytes = 0;
        const BOOL started = ReadFile(pipe_.Get(), buffer, sizeof buffer, &bytes, &overlapped);
        const IoResult result = Finish(overlapped, started, bytes, stop, Remaining(start, timeoutMs));
        if (result != IoResult::Done && result != IoResult::TooLong)
            return result;
        text.append(buffer, bytes);
        // Checked after the append, so text can hold up to one buffer more than maxBytes; the rest
        // of the message stays unread.
        if (text.size() > maxBytes)
            return IoResult::TooLong;
        // A message goes on while the system says there is more of it; bytes are taken as they come.
        if (result == IoResult::Done || mode_ == PipeMode::Bytes)
            return IoResult::Done;
    }
}

IoResult ServerPipe::Write(const std::string& text, HANDLE stop, DWORD timeoutMs)
{
    OVERLAPPED overlapped{};
    overlapped.hEvent = event_.Get();
    ResetEvent(event_.Get());
    DWORD bytes = 0;
    const BOOL started = WriteFile(pipe_.Get(), text.data(), static_cast<DWORD>(text.size()), &bytes, &overlapped);
    const IoResult result = Finish(overlapped, started, bytes, stop, timeoutMs);
    // A write that took only part of the text counts as failed.
    return result == IoResult::Done && bytes != text.size() ? IoResult::Failed : result;
}

// Reads until a read fails, which is how the closing of the client's end shows. The time limit
// covers all the reads together.
IoResult ServerPipe::WaitForClientClose(HANDLE stop, DWORD timeoutMs)
{
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        // Whatever a client sends after its request is not read as one.
        std::string ignored;
        const IoResult result = Read(ignored, 4096, stop, Remaining(start, timeoutMs));
        if (result == IoResult::Failed)
            return IoResult::Done;  // the client's end is closed
        if (result != IoResult::Done && result != IoResult::TooLong)
            return result;
    }
}

void ServerPipe::Disconnect()
{
    if (pipe_)
        DisconnectNamedPipe(pipe_.Get());
}

RequestPipeServer::RequestPipeServer(std::string name, std::string sddl, RequestLimits limits, Handler handler)
    : name_(std::move(name)),
      sddl_(std::move(sddl)),
      limits_(limits),
      handler_(std::move(handler)),
      stop_(NewEvent(EventReset::Manual))
{
}

// Destroying a std::thread that is still joinable would end the process.
RequestPipeServer::~RequestPipeServer() { Stop(); }

// The first instance is made on the caller's thread, so a name already taken is known before any
// thread starts. stop_ is never reset, so one object serves one run.
bool RequestPipeServer::Start()
{
    ServerPipe first(name_, sddl_, PipeMode::Messages, Instance::First, PIPE_UNLIMITED_INSTANCES, limits_.bufferBytes);
    if (!first.Made() || !stop_)
        return false;
    listener_ = std::thread(&RequestPipeServer::Listen, this, std::move(first));
    return true;
}

void RequestPipeServer::Stop()
{
    if (!listener_.joinable())
        return;
    SetEvent(stop_.Get());
    listener_.join();
    // The listener admits no one now; each worker's wait ends at the stop event.
    std::list<std::unique_ptr<Worker>> workers;
    {
        // The list is taken out under the lock but joined outside it: Serve needs mutex_ to
        // finish, and a join holding it would wait forever.
        std::lock_guard<std::mutex> lock(mutex_);
        workers.swap(workers_);
    }
    for (const auto& worker : workers)
        worker->thread.join();
}

// Finished workers not yet reaped are left out of the count.
std::size_t RequestPipeServer::Serving()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<std::size_t>(
        std::count_if(workers_.begin(), workers_.end(), [](const auto& worker) { return !worker->done; }));
}

void RequestPipeServer::Reap()
{
    for (auto it = workers_.begin(); it != workers_.end();) {
        // done is set as Serve's last step, so this join is short and, though mutex_ is held,
        // cannot deadlock.
        if ((*it)->done) {
            (*it)->thread.join();
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
}

void RequestPipeServer::Listen(ServerPipe pipe)
{
    for (;;) {
        if (!pipe.Made()) {
            // No instance now (out of resources): try again in a moment, or stop.
            if (WaitForSingleObject(stop_.Get(), 1000) == WAIT_OBJECT_0)
                return;
            pipe = ServerPipe(name_, sddl_, PipeMode::Messages, Instance::Another, PIPE_UNLIMITED_INSTANCES,
                              limits_.bufferBytes);
            continue;
        }
        const IoResult connected = pipe.Connect(stop_.Get());
        if (connected == IoResult::Stopped)
            return;
        // Made before the connected instance is handed over or dropped, so the name need not be
        // without an instance in between. If this fails, the loop's top tries again.
        ServerPipe next(name_, sddl_, PipeMode::Messages, Instance::Another, PIPE_UNLIMITED_INSTANCES,
                        limits_.bufferBytes);
        if (connected == IoResult::Done) {
            const unsigned long client = pipe.ClientProcessId();
            std::lock_guard<std::mutex> lock(mutex_);
            // Finished workers must go first, or they would still take up places in both counts.
            Reap();
            const auto sameProcess = std::count_if(workers_.begin(), workers_.end(),
                                                   [&](const auto& worker) { return worker->processId == client; });
            // With limits of 8 and 2, a third connection from one process is refused even when six
            // places are free. Clients whose process is unknown all count as process 0 and share
            // its places.
            if (workers_.size() < limits_.maxClients &&
                static_cast<std::size_t>(sameProcess) < limits_.maxClientsPerProcess) {
                workers_.push_back(std::make_unique<Worker>());
                Worker* worker = workers_.back().get();
                worker->processId = client;
                // Started under the lock, so the worker cannot be marked done before its thread
                // member is set.
                worker->thread = std::thread(&RequestPipeServer::Serve, this, std::move(pipe), worker);
            } else {
                // Refused: dropped before a byte is read, and its instance with it.
                pipe.Disconnect();
            }
        }
        pipe = std::move(next);
    }
}

// Reading, writing and waiting for the close each get the full requestTimeoutMs. The handler has
// no limit here, and Stop() waits for it to return.
void RequestPipeServer::Serve(ServerPipe pipe, Worker* worker)
{
    std::string request;
    const IoResult read = pipe.Read(request, limits_.maxRequestBytes, stop_.Get(), limits_.requestTimeoutMs);
    if (read == IoResult::Done || read == IoResult::TooLong) {
        // The handler is still called, with an empty request, so it can answer that case itself.
        if (read == IoResult::TooLong)
            request.clear();
        std::string answer;
        try {
            answer = handler_(pipe.Get(), request);
        } catch (...) {
            // Nothing to say: the client learns that nothing was done by the pipe's end.
        }
        if (!answer.empty() && pipe.Write(answer, stop_.Get(), limits_.requestTimeoutMs) == IoResult::Done)
            pipe.WaitForClientClose(stop_.Get(), limits_.requestTimeoutMs);
    }
    pipe.Disconnect();
    // Comes after the disconnect, so a client holds its place until its connection is dropped.
    std::lock_guard<std::mutex> lock(mutex_);
    worker->done = true;
}

}  // namespace service
