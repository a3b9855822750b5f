// The service's work from its start to its stop: for every interactive session a supervisor
// (the portable decisions), the copy of vardex.exe it started and the pipe it hears that copy
// on.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/handles.h"
#include "service/account_locks.h"
#include "service/day_use.h"
#include "service/event_records.h"
#include "service/program/event_log.h"
#include "service/protocol.h"
#include "service/session_hours.h"
#include "service/supervisor.h"
#include "service/task_manager_block.h"

namespace service {

class SessionPipe;

enum class SessionChange { LoggedOn, LoggedOff };

// The backstop's shutdown of Windows: true when Windows took it, else false with the error.
// Its own seam, as no test may shut Wine down (that ends every process of the prefix).
using SystemShutdown = std::function<bool(DWORD& error)>;
bool ShutDownWindows(DWORD& error);
// The logoff of one session whose hours ran out while others are logged on: true when Windows
// took it, else false with the error.
using SessionLogoff = std::function<bool(DWORD sessionId, DWORD& error)>;
bool LogOffSession(DWORD sessionId, DWORD& error);
// The settings section whose hours and lock are the session's: the one place that maps a
// session to its account.
using SectionOfSession = std::function<std::string(DWORD sessionId)>;
std::string SectionOfSessionUser(DWORD sessionId);

// A password typed in a session, checked by the service (for that session's account).
using PasswordCheck = std::function<CheckAnswer(DWORD sessionId, const std::string& typed)>;

// What the sessions need of the machine; each a seam a test may replace.
struct SessionsEnvironment {
    // None answers every password wrong.
    PasswordCheck check;
    // When given, keeps Task Manager from each session's user while its copy reports a lock.
    TaskManagerBlock* taskManager = nullptr;
    SystemShutdown shutdown = ShutDownWindows;
    SessionLogoff logoff = LogOffSession;
    SectionOfSession sectionOf = SectionOfSessionUser;
    // The settings file the hours are read from, and the file that keeps which accounts were
    // locked; empty names: neither (no hours judged by the service, no lock kept).
    std::string settingsFile;
    std::string accountLocksFile;
    // Where the sessions' records go.
    EventSink events = WriteEvent;
    // Each account's use today and the time granted it; empty: nothing counted.
    std::string dayUseFile;
};

class Sessions {
public:
    // stop: the service's stop event, which ends Run.
    Sessions(HANDLE stop, SessionsEnvironment environment = {});
    ~Sessions();
    Sessions(const Sessions&) = delete;
    Sessions& operator=(const Sessions&) = delete;

    // Starts a copy in every session active now and keeps them until the stop event is set;
    // then ends the session pipes. The copies go on running.
    void Run();
    // A logon or logoff the service manager told of, on its thread; handled on Run's.
    void Changed(DWORD sessionId, SessionChange change);
    // The machine woke from sleep or hibernation: the hours are judged again at once.
    void Resumed() { Wake(); }
    // What the service knows of the session's copy, from any thread; false without a copy.
    bool StateOf(DWORD sessionId, ClientReport& report);

private:
    struct Session;

    void LoggedOn(DWORD sessionId);
    void LoggedOff(DWORD sessionId);
    void Act(Session& session, const Action& action);
    void Start(Session& session);
    void JudgeHours();
    // The session's time left today, after granting it grantMinutes more (0: none).
    std::int64_t TimeLeft(Session& session, int grantMinutes);
    void KeepLock(Session& session);
    bool OthersLoggedOn(const Session& session) const;
    // Task Manager blocked or given back as the session's supervisor believes it locked.
    void FollowLock(Session& session);
    void Wake() { SetEvent(wake_.Get()); }

    HANDLE stop_;
    const SessionsEnvironment env_;
    HoursBook hours_;
    AccountLocks locks_;
    DayUseBook dayUse_;
    platform::OwnedHandle wake_;
    std::mutex mutex_;
    std::map<DWORD, std::unique_ptr<Session>> sessions_;
    std::vector<std::pair<DWORD, SessionChange>> changes_;
};

}  // namespace service
