// VardexService: a LocalSystem service that keeps one vardex.exe running in every interactive
// session as that session's user, starts it again when it is killed (locked again if it was),
// and shuts Windows down itself when run-out working hours are not enforced. Its decisions are
// SessionSupervisor's; this file is the Win32 shell around them.
#include <windows.h>
#include <sddl.h>
#include <userenv.h>
#include <wtsapi32.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/names.h"
#include "service/service_names.h"
#include "service/settings_server.h"
#include "service/supervisor.h"

namespace {

// Named explicitly because a process created by a service would otherwise inherit the service's
// own desktop, where its windows would never be seen by the session's user.
const char kDesktop[] = "WinSta0\\Default";
const char kClientProgram[] = "vardex.exe";
// The longest single wait in Run, so every supervisor gets a Tick about once a second even when
// nothing is signalled.
constexpr DWORD kTickMs = 1000;

// Milliseconds since Windows started. The 64-bit count does not wrap after 49.7 days as the 32-bit
// one does, and setting the clock does not move it.
std::int64_t Now() { return static_cast<std::int64_t>(GetTickCount64()); }

// CreateNamedPipeA fails with INVALID_HANDLE_VALUE where most handle calls fail with null, and
// unique_ptr skips only null by itself, so both are tested here.
struct HandleCloser {
    void operator()(HANDLE h) const
    {
        if (h && h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

// The result keeps its trailing backslash, so a file name can be appended directly:
// "C:\Apps\service.exe" gives "C:\Apps\". If there is no separator, npos + 1 wraps to 0 and the
// result is empty.
std::string ProgramDirectory()
{
    char path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string dir(path, n);
    return dir.substr(0, dir.find_last_of("\\/") + 1);
}

// The service's record: the Windows event log, where administrators look.
void Record(WORD type, const std::string& text)
{
    // When the log cannot be opened the text is dropped and the caller carries on: recording never
    // stops the supervision.
    if (HANDLE source = RegisterEventSourceA(nullptr, names::kServiceName)) {
        const char* strings[] = {text.c_str()};
        ReportEventA(source, type, 0, 0, nullptr, 1, 0, strings, nullptr);
        DeregisterEventSource(source);
    }
}

// The session user's primary token, as WTSQueryUserToken gives it: the filtered one where the
// user is an administrator, so vardex.exe never runs elevated.
UniqueHandle UserToken(DWORD session)
{
    HANDLE token = nullptr;
    // Fails when nobody is logged on in the session; the caller sees that as a null handle.
    if (!WTSQueryUserToken(session, &token))
        return nullptr;
    // Owns the queried token, so it is closed on both ways out; the caller gets only the
    // duplicate.
    UniqueHandle queried(token);
    HANDLE primary = nullptr;
    if (!DuplicateTokenEx(token, MAXIMUM_ALLOWED, nullptr, SecurityIdentification, TokenPrimary, &primary))
        return nullptr;
    return UniqueHandle(primary);
}

// The pipe admits SYSTEM and the session's user, nobody else.
std::string PipeSecurity(HANDLE userToken)
{
    DWORD size = 0;
    // The first call has no buffer and fails by design: it only reports the size needed, since a
    // SID varies in length.
    GetTokenInformation(userToken, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (size == 0 || !GetTokenInformation(userToken, TokenUser, buffer.data(), size, &size))
        return {};
    char* sid = nullptr;
    if (!ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid))
        return {};
    // D:P makes the list protected, so no inherited entries are added. SYSTEM gets full access and
    // the user generic read and write, for example
    // "D:P(A;;GA;;;SY)(A;;GRGW;;;S-1-5-21-1-2-3-1001)".
    std::string sddl = std::string("D:P(A;;GA;;;SY)(A;;GRGW;;;") + sid + ")";
    LocalFree(sid);
    return sddl;
}

class Service;

// One interactive session: its supervisor, its vardex.exe and the pipe it reports through.
struct Session {
    DWORD id = 0;
    service::SessionSupervisor supervisor;
    // Null while no copy is known to run; Run waits only on sessions where it is set.
    UniqueHandle process;
    // Written by Act before each start and sent by ServePipe to the new copy, both under the
    // service's mutex_.
    service::StartOrder order;
    // Set before pipeThread is created and not written while that thread exists, so the thread
    // reads it without the lock.
    std::string pipeSecurity;
    std::thread pipeThread;
    // Guarded by the service's mutex_; ServePipe looks at it after each connection.
    bool pipeStop = false;
};

// Three kinds of thread meet here: Run on the service's own thread, Control on the dispatcher's,
// and one ServePipe for each session. LoggedOn, LoggedOff, Act and Start expect the caller to hold
// mutex_ and must not lock it again, since std::mutex is not recursive. StopPipe locks it itself
// and must be called without it.
class Service {
public:
    void Run(SERVICE_STATUS_HANDLE status);
    DWORD Control(DWORD control, DWORD eventType, void* eventData);

private:
    void SetState(DWORD state, DWORD win32Exit = NO_ERROR);
    void LoggedOn(DWORD sessionId);
    void LoggedOff(DWORD sessionId);
    void Act(Session& session, const service::Action& action);
    void Start(Session& session);
    void ServePipe(Session* session);
    void StopPipe(Session& session);
    void Wake() { SetEvent(wake_.get()); }

    SERVICE_STATUS_HANDLE status_ = nullptr;
    // Manual reset: once set it stays set, so a stop requested while Run is busy is still seen at
    // the next wait.
    UniqueHandle stop_{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    // Auto reset: several wakes may collapse into one, which loses nothing because Run empties the
    // whole pendingLogons_ queue on each pass.
    UniqueHandle wake_{CreateEventA(nullptr, FALSE, FALSE, nullptr)};
    std::mutex mutex_;
    // Entries are never erased, and the unique_ptr keeps each Session at a fixed address: pipe
    // threads hold raw pointers to them.
    std::map<DWORD, std::unique_ptr<Session>> sessions_;
    // Session changes arrive on the control thread and are handled by the service's own.
    std::vector<std::pair<DWORD, bool>> pendingLogons_;
};

Service* g_service = nullptr;

void Service::SetState(DWORD state, DWORD win32Exit)
{
    SERVICE_STATUS s{};
    s.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    s.dwCurrentState = state;
    // Controls are accepted only while running, so no stop or session change is delivered during
    // the pending states.
    s.dwControlsAccepted =
        state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN | SERVICE_ACCEPT_SESSIONCHANGE : 0;
    s.dwWin32ExitCode = win32Exit;
    s.dwWaitHint = state == SERVICE_RUNNING || state == SERVICE_STOPPED ? 0 : 5000;
    SetServiceStatus(status_, &s);
}

DWORD Service::Control(DWORD control, DWORD eventType, void* eventData)
{
    switch (control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
        // Reported before the event is set. The other way round, Run could report SERVICE_STOPPED
        // first and this call would then put the service back to stop pending.
        SetState(SERVICE_STOP_PENDING);
        SetEvent(stop_.get());
        return NO_ERROR;
    case SERVICE_CONTROL_SESSIONCHANGE: {
        const DWORD session = static_cast<WTSSESSION_NOTIFICATION*>(eventData)->dwSessionId;
        // Connecting to a session at the console or remotely is queued like a logon (true); only a
        // logoff is queued as false. Other session events, such as lock and unlock, are ignored.
        if (eventType == WTS_SESSION_LOGON || eventType == WTS_SESSION_LOGOFF ||
            eventType == WTS_CONSOLE_CONNECT || eventType == WTS_REMOTE_CONNECT) {
            std::lock_guard<std::mutex> lock(mutex_);
            pendingLogons_.emplace_back(session, eventType != WTS_SESSION_LOGOFF);
            Wake();
        }
        return NO_ERROR;
    }
    case SERVICE_CONTROL_INTERROGATE:
        return NO_ERROR;
    }
    return ERROR_CALL_NOT_IMPLEMENTED;
}

void Service::Run(SERVICE_STATUS_HANDLE status)
{
    status_ = status;
    // Before any vardex.exe starts: it finds its settings in the data folder.
    service::StartSettingsServer(ProgramDirectory());
    // Running is reported before the sessions are listed, so a logon that happens in between is
    // queued by Control and not lost. A session may then be both listed and queued; LoggedOn finds
    // its existing entry the second time.
    SetState(SERVICE_RUNNING);

    std::vector<DWORD> interactive;
    WTS_SESSION_INFOA* list = nullptr;
    DWORD count = 0;
    if (WTSEnumerateSessionsA(WTS_CURRENT_SERVER_HANDLE, 0, 1, &list, &count)) {
        // Session 0 belongs to services and has no interactive user.
        for (DWORD i = 0; i < count; ++i)
            if (list[i].State == WTSActive && list[i].SessionId != 0)
                interactive.push_back(list[i].SessionId);
        WTSFreeMemory(list);
    }
    // With no active session found, the console session is tried. 0xFFFFFFFF means that no session
    // is attached to the console at the moment.
    if (interactive.empty()) {
        const DWORD console = WTSGetActiveConsoleSessionId();
        if (console != 0xFFFFFFFF)
            interactive.push_back(console);
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (DWORD id : interactive)
            LoggedOn(id);
    }

    for (;;) {
        // Rebuilt on each pass because processes come and go. Both lists share their indexes: 0 is
        // stop and 1 is wake, hence the two null owners, so index 3 is the second process in
        // either list.
        std::vector<HANDLE> waits = {stop_.get(), wake_.get()};
        std::vector<Session*> owners = {nullptr, nullptr};
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (auto& [id, session] : sessions_)
                if (session->process && waits.size() < MAXIMUM_WAIT_OBJECTS) {
                    waits.push_back(session->process.get());
                    owners.push_back(session.get());
                }
        }
        // The lock is not held while waiting, so Control and the pipe threads can work. The
        // handles stay valid because only this thread replaces or closes session.process.
        const DWORD which = WaitForMultipleObjects(static_cast<DWORD>(waits.size()), waits.data(), FALSE, kTickMs);
        if (which == WAIT_OBJECT_0)
            break;
        std::lock_guard<std::mutex> lock(mutex_);
        // A timeout and a wake both fail this test and go straight on to the queue and the ticks.
        if (which >= WAIT_OBJECT_0 + 2 && which < WAIT_OBJECT_0 + waits.size()) {
            Session& session = *owners[which - WAIT_OBJECT_0];
            // Closed before Act, because the answer to Ended may be a new start that stores the
            // next process handle in the same place.
            session.process.reset();
            Act(session, session.supervisor.Ended(Now()));
        }
        std::vector<std::pair<DWORD, bool>> changes;
        changes.swap(pendingLogons_);
        // Handled in order of arrival, so a logon followed by a logoff leaves the session logged
        // off.
        for (const auto& [id, on] : changes) {
            if (on)
                LoggedOn(id);
            else
                LoggedOff(id);
        }
        // Ticks come after every wake and process end too, not only once a second, so time must be
        // taken from Now and not from the number of ticks.
        for (auto& [id, session] : sessions_)
            Act(*session, session->supervisor.Tick(Now()));
    }

    // Only the pointers are collected under the lock: StopPipe takes mutex_ itself and would
    // deadlock inside this block.
    std::vector<Session*> all;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& [id, session] : sessions_)
            all.push_back(session.get());
    }
    // Stopping the service leaves the users' copies running: only the uninstaller stops it,
    // after vardex.exe Uninstall has been allowed.
    for (Session* session : all)
        StopPipe(*session);
    SetState(SERVICE_STOPPED);
}

void Service::LoggedOn(DWORD sessionId)
{
    // A session id seen before reuses its entry, with its supervisor and pipe thread.
    auto& slot = sessions_[sessionId];
    if (!slot) {
        slot = std::make_unique<Session>();
        slot->id = sessionId;
    }
    Act(*slot, slot->supervisor.LoggedOn(Now()));
}

// The entry stays in the map, since its pipe thread may still be using it; an unknown id is
// ignored.
void Service::LoggedOff(DWORD sessionId)
{
    auto found = sessions_.find(sessionId);
    if (found != sessions_.end())
        found->second->supervisor.LoggedOff();
}

// Carries out one decision of the supervisor. Start can call back into Act with the answer to a
// failed start, so the two may nest.
void Service::Act(Session& session, const service::Action& action)
{
    using Kind = service::Action::Kind;
    switch (action.kind) {
    case Kind::None:
        return;
    case Kind::Start:
        // Must be set before the process can connect, as ServePipe sends it as the first line.
        session.order = {action.lockAtOnce, action.graceLeftMs};
        Start(session);
        return;
    case Kind::Disconnect:
        Record(EVENTLOG_WARNING_TYPE,
               "Session " + std::to_string(session.id) + " disconnected: " + action.reason + ".");
        // Disconnecting leaves the user's programs running, and FALSE means the call does not wait
        // for it to finish.
        WTSDisconnectSession(WTS_CURRENT_SERVER_HANDLE, session.id, FALSE);
        return;
    case Kind::Shutdown: {
        Record(EVENTLOG_WARNING_TYPE, "Windows shut down: " + action.reason + ".");
        HANDLE token = nullptr;
        // A privilege the account holds has no effect until it is enabled in the process token,
        // and the shutdown call below needs this one.
        if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
            TOKEN_PRIVILEGES privileges{};
            privileges.PrivilegeCount = 1;
            privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
            if (LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &privileges.Privileges[0].Luid))
                AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
            CloseHandle(token);
        }
        // No message and no delay; TRUE closes programs by force, even with unsaved work, and
        // FALSE shuts down without restarting.
        InitiateSystemShutdownExA(nullptr, nullptr, 0, TRUE, FALSE,
                                  SHTDN_REASON_MAJOR_APPLICATION | SHTDN_REASON_FLAG_PLANNED);
        return;
    }
    }
}

void Service::Start(Session& session)
{
    UniqueHandle token = UserToken(session.id);
    if (!token) {
        Record(EVENTLOG_ERROR_TYPE, "No user token for session " + std::to_string(session.id) + ": error " +
                                        std::to_string(GetLastError()) + ".");
        // No user: nothing to supervise until the next logon.
        session.supervisor.LoggedOff();
        return;
    }
    // The pipe thread is made once for the session and serves later copies as well, so a restart
    // finds it joinable and leaves it alone.
    if (!session.pipeThread.joinable()) {
        session.pipeSecurity = PipeSecurity(token.get());
        session.pipeStop = false;
        session.pipeThread = std::thread(&Service::ServePipe, this, &session);
    }

    void* environment = nullptr;
    // FALSE keeps the service's own variables out of the block. If the call fails the pointer
    // stays null and the new process gets the service's environment.
    CreateEnvironmentBlock(&environment, token.get(), FALSE);
    const std::string dir = ProgramDirectory();
    const std::string program = dir + kClientProgram;
    // The quotes keep a path with spaces together as the first argument.
    std::string commandLine = "\"" + program + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.lpDesktop = const_cast<char*>(kDesktop);
    PROCESS_INFORMATION info{};
    // The environment block is Unicode even though this is the ANSI call, so the flag is required
    // for it to be read correctly.
    const BOOL started = CreateProcessAsUserA(token.get(), program.c_str(), &commandLine[0], nullptr, nullptr, FALSE,
                                              CREATE_UNICODE_ENVIRONMENT, environment, dir.c_str(), &startup, &info);
    // Taken at once, before freeing the environment can overwrite it.
    const DWORD error = GetLastError();
    if (environment)
        DestroyEnvironmentBlock(environment);
    if (!started) {
        Record(EVENTLOG_ERROR_TYPE, "vardex.exe could not be started in session " + std::to_string(session.id) +
                                        ": error " + std::to_string(error) + ".");
        Act(session, session.supervisor.StartFailed(Now()));
        return;
    }
    CloseHandle(info.hThread);
    session.process.reset(info.hProcess);
    // mutex_ is still held here, so even a copy that connects immediately is checked by ServePipe
    // only after its process id is recorded.
    session.supervisor.Started(info.dwProcessId);
    Wake();
}

// One client at a time: only the copy the service started is answered; any other is refused
// before a byte is read.
void Service::ServePipe(Session* session)
{
    const std::string name = service::PipeName(session->id);
    for (;;) {
        SECURITY_ATTRIBUTES security{sizeof security, nullptr, FALSE};
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (!session->pipeSecurity.empty() &&
            ConvertStringSecurityDescriptorToSecurityDescriptorA(session->pipeSecurity.c_str(), SDDL_REVISION_1,
                                                                 &descriptor, nullptr))
            security.lpSecurityDescriptor = descriptor;
        // FILE_FLAG_FIRST_PIPE_INSTANCE makes the call fail if the name already exists, so the
        // service never joins a pipe made by another process.
        UniqueHandle pipe(CreateNamedPipeA(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                           PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                           1, 512, 512, 0, &security));
        if (descriptor)
            LocalFree(descriptor);
        if (pipe.get() == INVALID_HANDLE_VALUE) {
            Record(EVENTLOG_ERROR_TYPE, "The pipe " + name + " could not be made: error " +
                                            std::to_string(GetLastError()) + ".");
            return;
        }
        // A client may connect between creation and this call, which then fails with
        // ERROR_PIPE_CONNECTED although the connection is good.
        const BOOL connected = ConnectNamedPipe(pipe.get(), nullptr) || GetLastError() == ERROR_PIPE_CONNECTED;
        ULONG client = 0;
        std::string answer;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (session->pipeStop)
                return;
            if (connected && GetNamedPipeClientProcessId(pipe.get(), &client) && session->supervisor.Believes(client))
                answer = service::FormatStartOrder(session->order) + "\n";
        }
        if (answer.empty()) {
            // The next pass closes this pipe and makes a new one for the next client.
            DisconnectNamedPipe(pipe.get());
            continue;
        }
        DWORD written = 0;
        WriteFile(pipe.get(), answer.data(), static_cast<DWORD>(answer.size()), &written, nullptr);

        std::string pending;
        char buffer[256];
        DWORD read = 0;
        // Blocks without the lock until the client writes or goes away.
        while (ReadFile(pipe.get(), buffer, sizeof buffer, &read, nullptr) && read > 0) {
            pending.append(buffer, read);
            if (pending.size() > 4096)
                break;  // no line is that long: not our client
            // A byte pipe does not keep message limits, so lines are cut here: "ab" followed by
            // "c\nde" gives the line "abc" and leaves "de" pending.
            for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
                service::ClientReport report;
                const std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                // Asked again for each line, because the supervisor may have moved on to another
                // copy since this client connected. Lines that do not parse are dropped.
                std::lock_guard<std::mutex> lock(mutex_);
                if (service::ParseReport(line, report) && session->supervisor.Believes(client))
                    session->supervisor.Reported(report, Now());
            }
        }
        DisconnectNamedPipe(pipe.get());
    }
}

void Service::StopPipe(Session& session)
{
    if (!session.pipeThread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set before connecting below; otherwise the thread could wake, find it false and wait for
        // another client.
        session.pipeStop = true;
    }
    // A thread waiting for a client wakes to a connection of our own; one reading from a
    // client ends with the process.
    const std::string name = service::PipeName(session.id);
    HANDLE self = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (self != INVALID_HANDLE_VALUE)
        CloseHandle(self);
    // Not joined, since a thread blocked in ReadFile would hold up the stop for as long as its
    // client lives.
    session.pipeThread.detach();
}

DWORD WINAPI ControlHandler(DWORD control, DWORD eventType, void* eventData, void*)
{
    return g_service->Control(control, eventType, eventData);
}

void WINAPI ServiceMain(DWORD, char**)
{
    // Static, so that detached pipe threads still find the mutex and the sessions after this
    // function returns.
    static Service service;
    // Set before the handler is registered, as ControlHandler uses it without a test.
    g_service = &service;
    SERVICE_STATUS_HANDLE status = RegisterServiceCtrlHandlerExA(names::kServiceName, ControlHandler, nullptr);
    if (status)
        service.Run(status);
}

}  // namespace

int main()
{
    // A writable array, because the table entry takes a non-const char pointer.
    char name[] = "VardexService";
    const SERVICE_TABLE_ENTRYA table[] = {{name, ServiceMain}, {nullptr, nullptr}};
    // Blocks until the service has stopped. Started by hand rather than by the service manager, it
    // fails and the program returns 1.
    return StartServiceCtrlDispatcherA(table) ? 0 : 1;
}
