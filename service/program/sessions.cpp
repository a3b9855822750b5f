#include "service/program/sessions.h"

#include <wtsapi32.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/win32/shell_win32.h"
#include "platform/win32/system_win32.h"
#include "service/program/event_log.h"
#include "service/program/pipe_server.h"
#include "service/program/session_launch.h"
#include "service/program/session_pipe.h"
#include "service/program/user_policy.h"

namespace service {

namespace {

const char kClientProgram[] = "vardex.exe";
const char kShutdownPrivilege[] = "SeShutdownPrivilege";
constexpr bool kEnable = true;
// The run-out hours' shutdown: the copies get no say, and Windows does not restart.
constexpr BOOL kCloseProgramsUnasked = TRUE;
constexpr BOOL kWithoutRestart = FALSE;
constexpr BOOL kWithoutWaiting = FALSE;
constexpr BOOL kAnyOfThem = FALSE;
constexpr DWORD kTickMs = 1000;
constexpr DWORD kNoSession = 0xFFFFFFFF;

std::int64_t Now() { return static_cast<std::int64_t>(GetTickCount64()); }

// The sessions with a user at a screen: the active ones but session 0, the services' own; the
// console's where enumeration finds none, as under Wine.
std::vector<DWORD> InteractiveSessions()
{
    std::vector<DWORD> interactive;
    WTS_SESSION_INFOA* list = nullptr;
    DWORD count = 0;
    if (WTSEnumerateSessionsA(WTS_CURRENT_SERVER_HANDLE, 0, 1, &list, &count)) {
        const platform::OwnedWtsMemory held(list);
        for (DWORD i = 0; i < count; ++i)
            if (list[i].State == WTSActive && list[i].SessionId != 0)
                interactive.push_back(list[i].SessionId);
    }
    if (interactive.empty()) {
        const DWORD console = WTSGetActiveConsoleSessionId();
        if (console != kNoSession)
            interactive.push_back(console);
    }
    return interactive;
}

}  // namespace

bool ShutDownWindows(DWORD& error)
{
    platform::EnablePrivilege(kShutdownPrivilege, kEnable);
    if (InitiateSystemShutdownExA(nullptr, nullptr, 0, kCloseProgramsUnasked, kWithoutRestart,
                                  SHTDN_REASON_MAJOR_APPLICATION | SHTDN_REASON_FLAG_PLANNED))
        return true;
    error = GetLastError();
    return false;
}

struct Sessions::Session {
    DWORD id = 0;
    SessionSupervisor supervisor;
    platform::OwnedHandle process;
    StartOrder order;
    std::unique_ptr<SessionPipe> pipe;
    // The session's user, whose own hive holds the Task Manager block, and whether it is set.
    std::string sid;
    bool taskManagerBlocked = false;
    // The backstop's last refusal recorded, so that a refusal repeated every few seconds is
    // recorded once.
    DWORD shutdownRefusal = ERROR_SUCCESS;
};

Sessions::Sessions(HANDLE stop, SystemShutdown shutdown, TaskManagerBlock* taskManager)
    : stop_(stop), shutdown_(std::move(shutdown)), taskManager_(taskManager), wake_(NewEvent(EventReset::Automatic))
{
}

Sessions::~Sessions() = default;

void Sessions::Changed(DWORD sessionId, SessionChange change)
{
    std::lock_guard<std::mutex> lock(mutex_);
    changes_.emplace_back(sessionId, change);
    Wake();
}

void Sessions::Run()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (DWORD id : InteractiveSessions())
            LoggedOn(id);
    }

    for (;;) {
        std::vector<HANDLE> waits = {stop_, wake_.Get()};
        std::vector<Session*> owners = {nullptr, nullptr};
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (auto& [id, session] : sessions_)
                if (session->process && waits.size() < MAXIMUM_WAIT_OBJECTS) {
                    waits.push_back(session->process.Get());
                    owners.push_back(session.get());
                }
        }
        const DWORD which = WaitForMultipleObjects(static_cast<DWORD>(waits.size()), waits.data(), kAnyOfThem, kTickMs);
        if (which == WAIT_OBJECT_0)
            break;
        std::lock_guard<std::mutex> lock(mutex_);
        if (which >= WAIT_OBJECT_0 + 2 && which < WAIT_OBJECT_0 + waits.size()) {
            Session& session = *owners[which - WAIT_OBJECT_0];
            session.process.Reset();
            Act(session, session.supervisor.Ended(Now()));
            // A copy started again locked keeps the block; one that ended on purpose gives it back.
            FollowLock(session);
        }
        std::vector<std::pair<DWORD, SessionChange>> changes;
        changes.swap(changes_);
        for (const auto& [id, change] : changes) {
            if (change == SessionChange::LoggedOn)
                LoggedOn(id);
            else
                LoggedOff(id);
        }
        for (auto& [id, session] : sessions_)
            Act(*session, session->supervisor.Tick(Now()));
    }

    // Stopping the service leaves the users' copies running: only the uninstaller stops it,
    // after vardex.exe Uninstall has been allowed. The pipes' threads call back under the
    // lock, so they are joined outside it.
    std::vector<SessionPipe*> pipes;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& [id, session] : sessions_)
            if (session->pipe)
                pipes.push_back(session->pipe.get());
    }
    for (SessionPipe* pipe : pipes)
        pipe->Stop();
}

void Sessions::LoggedOn(DWORD sessionId)
{
    auto& slot = sessions_[sessionId];
    if (!slot) {
        slot = std::make_unique<Session>();
        slot->id = sessionId;
    }
    Act(*slot, slot->supervisor.LoggedOn(Now()));
}

void Sessions::LoggedOff(DWORD sessionId)
{
    auto found = sessions_.find(sessionId);
    if (found != sessions_.end()) {
        found->second->supervisor.LoggedOff();
        FollowLock(*found->second);
    }
}

void Sessions::FollowLock(Session& session)
{
    if (!taskManager_ || session.sid.empty())
        return;
    const bool locked = session.supervisor.Running() && session.supervisor.WasLocked();
    if (locked == session.taskManagerBlocked)
        return;
    const bool done = locked ? taskManager_->Block(session.sid) : taskManager_->Release(session.sid);
    if (done)
        session.taskManagerBlocked = locked;
    else
        RecordEvent(EventKind::Warning, std::string("Task Manager could not be ") +
                                            (locked ? "disabled" : "given back") + " for " + session.sid +
                                            " in session " + std::to_string(session.id) + ".");
}

void Sessions::Act(Session& session, const Action& action)
{
    using Kind = Action::Kind;
    switch (action.kind) {
    case Kind::None: return;
    case Kind::Start:
        session.order = {action.lockAtOnce, action.graceLeftMs};
        Start(session);
        return;
    case Kind::Disconnect:
        RecordEvent(EventKind::Warning,
                    "Session " + std::to_string(session.id) + " disconnected: " + action.reason + ".");
        WTSDisconnectSession(WTS_CURRENT_SERVER_HANDLE, session.id, kWithoutWaiting);
        return;
    case Kind::Shutdown: {
        if (session.shutdownRefusal == ERROR_SUCCESS)
            RecordEvent(EventKind::Warning, "Windows shut down: " + action.reason + ".");
        DWORD error = ERROR_SUCCESS;
        const bool taken = shutdown_(error);
        if (!taken && error != session.shutdownRefusal)
            RecordEvent(EventKind::Error, "Windows refused the shutdown (" + action.reason + "): " + ErrorText(error) +
                                              "; it is asked again until it shuts down.");
        session.shutdownRefusal = taken ? ERROR_SUCCESS : error;
        session.supervisor.ShutdownTried(taken, Now());
        return;
    }
    }
}

void Sessions::Start(Session& session)
{
    const platform::OwnedHandle token = UserToken(session.id);
    if (!token) {
        RecordEvent(EventKind::Error,
                    "No user token for session " + std::to_string(session.id) + ": " + ErrorText(GetLastError()) + ".");
        // No user: nothing to supervise until the next logon.
        session.supervisor.LoggedOff();
        return;
    }
    const std::string sid = TokenUserSid(token.Get());
    if (sid != session.sid && taskManager_) {
        // Held since a service that ended mid-lock, or a logoff whose hive was gone already.
        session.taskManagerBlocked = taskManager_->Holds(sid);
    }
    session.sid = sid;
    if (!session.pipe) {
        // Only the copy the service started is answered and heard, and only while it runs.
        Session* self = &session;
        session.pipe = std::make_unique<SessionPipe>(
            SessionPipeName(session.id), SessionPipeSecurity(token.Get()),
            [this, self](unsigned long processId) -> std::optional<StartOrder> {
                std::lock_guard<std::mutex> lock(mutex_);
                if (!self->supervisor.Believes(processId))
                    return std::nullopt;
                return self->order;
            },
            [this, self](unsigned long processId, const ClientReport& report) {
                std::lock_guard<std::mutex> lock(mutex_);
                if (self->supervisor.Believes(processId)) {
                    self->supervisor.Reported(report, Now());
                    FollowLock(*self);
                }
            });
        session.pipe->Start();
    }

    const std::string dir = platform::ProgramDirectory();
    Launched launched = LaunchAsUser(token.Get(), dir + kClientProgram, dir);
    if (!launched.process) {
        RecordEvent(EventKind::Error, std::string(kClientProgram) + " could not be started in session " +
                                          std::to_string(session.id) + ": " + ErrorText(launched.error) + ".");
        Act(session, session.supervisor.StartFailed(Now()));
        return;
    }
    session.process = std::move(launched.process);
    session.supervisor.Started(launched.processId);
    FollowLock(session);
    Wake();
}

}  // namespace service
