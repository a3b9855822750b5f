/*
 * Holds the client's end of a named pipe that carries one message a line. The constructor
 * connects, checks which process serves the pipe if one was named, and reads the start order; if
 * any of this fails the pipe stays closed and later calls send nothing. Afterwards Report and
 * Alive only write, while Check and TimeLeft write a line and wait for one back, all under the
 * mutex so that one thread cannot take another's answer.
 */
#include "service/client/service_link.h"

#include <string>

#include "common/names.h"
#include "platform/win32/wide_text.h"

namespace service {

namespace {

bool ReadLine(HANDLE pipe, std::string& line)
{
    line.clear();
    char c = 0;
    DWORD read = 0;
    // Reading single bytes leaves whatever follows the line break in the pipe for the next call,
    // as no buffer is kept between calls. A line with no break within 256 characters counts as a
    // failure.
    while (line.size() < 256 && ReadFile(pipe, &c, 1, &read, nullptr) && read == 1) {
        if (c == '\n')
            return true;
        line += c;
    }
    return false;
}

}  // namespace

bool ServiceInstalled()
{
    const platform::OwnedService manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager)
        return false;
    // Being able to open the service is the test, so one that is installed but stopped counts too.
    const platform::OwnedService found(
        OpenServiceW(manager.Get(), platform::Wide(names::kServiceName).c_str(), SERVICE_QUERY_STATUS));
    return static_cast<bool>(found);
}

ServiceLink::ServiceLink(unsigned long server, DWORD timeoutMs)
{
    DWORD session = 0;
    if (!ProcessIdToSessionId(GetCurrentProcessId(), &session))
        return;
    const std::wstring name = platform::Wide(SessionPipeName(session));
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    // The deadline is looked at only after a failed attempt, so even a timeout of 0 tries once.
    for (;;) {
        pipe_.Reset(CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
        if (pipe_)
            break;
        // A busy pipe: another client is being turned away. No pipe at all: the service has
        // not yet made it again after a kill.
        const DWORD error = GetLastError();
        if (error != ERROR_PIPE_BUSY && error != ERROR_FILE_NOT_FOUND)
            return;
        if (GetTickCount64() >= deadline)
            return;
        // WaitNamedPipeW returns at once when the pipe does not exist, so that case needs the
        // Sleep to keep the loop from spinning.
        if (error == ERROR_PIPE_BUSY)
            WaitNamedPipeW(name.c_str(), 100);
        else
            Sleep(20);
    }
    // Whoever made the name first serves it: a program that got there before the service is
    // not the service.
    ULONG serving = 0;
    const bool fromServer = server == 0 || (GetNamedPipeServerProcessId(pipe_.Get(), &serving) && serving == server);
    std::string line;
    // The server is checked before anything is read, so a line from the wrong process never
    // reaches the parser.
    if (!fromServer || !ReadLine(pipe_.Get(), line) || !ParseStartOrder(line, order_)) {
        // Not believed, or not the service: go on as a copy without one.
        pipe_.Reset();
        order_ = {};
    }
}

void ServiceLink::Report(const ClientReport& report)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string line = FormatReport(report) + "\n";
    // lastSent_ changes only after a successful write, so a report that failed is tried again when
    // the same state is next reported.
    if (line != lastSent_ && Send(line))
        lastSent_ = line;
}

void ServiceLink::Alive()
{
    std::lock_guard<std::mutex> lock(mutex_);
    Send(FormatAlive() + "\n");
}

bool ServiceLink::Send(const std::string& line)
{
    // Takes no lock itself: the callers hold the mutex, and std::mutex may not be locked twice by
    // one thread.
    DWORD written = 0;
    return pipe_ && WriteFile(pipe_.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

std::optional<CheckAnswer> ServiceLink::Check(const std::string& typed)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!pipe_)
        return std::nullopt;
    const std::string line = FormatCheck(typed) + "\n";
    DWORD written = 0;
    std::string answerLine;
    CheckAnswer answer;
    // Each step runs only if the one before it succeeded, so no answer is awaited for a request
    // that was not written whole.
    if (WriteFile(pipe_.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
        written == line.size() && ReadLine(pipe_.Get(), answerLine) && ParseCheckAnswer(answerLine, answer))
        return answer;
    return std::nullopt;
}

std::optional<std::int64_t> ServiceLink::TimeLeft(int grantMinutes)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!pipe_)
        return std::nullopt;
    // Zero or less asks without granting; both forms are answered by the same kind of line.
    const std::string line = (grantMinutes > 0 ? FormatGrant(grantMinutes) : FormatTimeLeftQuery()) + "\n";
    DWORD written = 0;
    std::string answerLine;
    std::int64_t left = 0;
    if (WriteFile(pipe_.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
        written == line.size() && ReadLine(pipe_.Get(), answerLine) && ParseTimeLeft(answerLine, left))
        return left;
    return std::nullopt;
}

}  // namespace service
