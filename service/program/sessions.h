// The service's work from its start to its stop: for every interactive session a supervisor
// (the portable decisions), the copy of vardex.exe it started and the pipe it hears that copy
// on.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/win32/handles.h"
#include "service/supervisor.h"
#include "service/task_manager_block.h"

namespace service {

class SessionPipe;

enum class SessionChange { LoggedOn, LoggedOff };

// The backstop's shutdown of Windows: true when Windows took it, else false with the error.
// Its own seam, as no test may shut Wine down (that ends every process of the prefix).
using SystemShutdown = std::function<bool(DWORD& error)>;
bool ShutDownWindows(DWORD& error);

class Sessions {
public:
    // stop: the service's stop event, which ends Run. taskManager, when given, keeps Task
    // Manager from each session's user while its copy reports a lock.
    Sessions(HANDLE stop, SystemShutdown shutdown = ShutDownWindows, TaskManagerBlock* taskManager = nullptr);
    ~Sessions();
    Sessions(const Sessions&) = delete;
    Sessions& operator=(const Sessions&) = delete;

    // Starts a copy in every session active now and keeps them until the stop event is set;
    // then ends the session pipes. The copies go on running.
    void Run();
    // A logon or logoff the service manager told of, on its thread; handled on Run's.
    void Changed(DWORD sessionId, SessionChange change);

private:
    struct Session;

    void LoggedOn(DWORD sessionId);
    void LoggedOff(DWORD sessionId);
    void Act(Session& session, const Action& action);
    void Start(Session& session);
    // Task Manager blocked or given back as the session's supervisor believes it locked.
    void FollowLock(Session& session);
    void Wake() { SetEvent(wake_.Get()); }

    HANDLE stop_;
    const SystemShutdown shutdown_;
    TaskManagerBlock* const taskManager_;
    platform::OwnedHandle wake_;
    std::mutex mutex_;
    std::map<DWORD, std::unique_ptr<Session>> sessions_;
    std::vector<std::pair<DWORD, SessionChange>> changes_;
};

}  // namespace service
