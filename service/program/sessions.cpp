#include "service/program/sessions.h"

#include <wtsapi32.h>

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "config/time_restriction.h"
#include "config/working_hours.h"
#include "platform/local_time.h"
#include "platform/win32/accounts_win32.h"
#include "platform/win32/secured_folder.h"
#include "platform/win32/shell_win32.h"
#include "platform/win32/system_win32.h"
#include "platform/win32/wide_text.h"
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
// The exit code of a copy ended for its silence, for whoever reads it afterwards.
constexpr UINT kReplacedExitCode = ERROR_TIMEOUT;

// Stands still in sleep: a grace goes on after waking from where it stood.
std::int64_t Now() { return static_cast<std::int64_t>(platform::MillisecondsAwake()); }

// The sessions with a user at a screen: the active ones but session 0, the services' own; the
// console's where enumeration finds none, as under Wine.
std::vector<DWORD> InteractiveSessions()
{
    std::vector<DWORD> interactive;
    WTS_SESSION_INFOW* list = nullptr;
    DWORD count = 0;
    if (WTSEnumerateSessionsW(WTS_CURRENT_SERVER_HANDLE, 0, 1, &list, &count)) {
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

// The session is the one at the screen: a session switched away from or disconnected is not in
// use. One Windows cannot say about (Wine) counts as in front.
bool InFront(DWORD sessionId)
{
    WTS_CONNECTSTATE_CLASS* state = nullptr;
    DWORD bytes = 0;
    if (!WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, sessionId, WTSConnectState,
                                     reinterpret_cast<LPWSTR*>(&state), &bytes))
        return true;
    const platform::OwnedWtsMemory held(state);
    return bytes < sizeof(*state) || *state == WTSActive;
}

}  // namespace

bool ShutDownWindows(DWORD& error)
{
    platform::EnablePrivilege(kShutdownPrivilege, kEnable);
    if (InitiateSystemShutdownExW(nullptr, nullptr, 0, kCloseProgramsUnasked, kWithoutRestart,
                                  SHTDN_REASON_MAJOR_APPLICATION | SHTDN_REASON_FLAG_PLANNED))
        return true;
    error = GetLastError();
    return false;
}

bool LogOffSession(DWORD sessionId, DWORD& error)
{
    if (WTSLogoffSession(WTS_CURRENT_SERVER_HANDLE, sessionId, kWithoutWaiting))
        return true;
    error = GetLastError();
    return false;
}

std::string SectionOfSessionUser(DWORD sessionId)
{
    // The account's SID names its section; the hours' reading falls back to ".Default" itself.
    const platform::OwnedHandle token = UserToken(sessionId);
    if (!token)
        return {};
    return platform::TokenAccount(token.Get()).sid;
}

struct Sessions::Session {
    DWORD id = 0;
    // The account's settings section, read at the logon; empty when unknown.
    std::string account;
    // Between the logon and the logoff Windows told of.
    bool signedIn = false;
    // The lock last written for the account, so that a report that changes nothing writes nothing.
    bool lockKept = false;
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
    // The account's use: counted between two judgements while in front, unlocked and awake.
    UseClock use{2 * kTickMs};
};

bool Sessions::StateOf(DWORD sessionId, ClientReport& report)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = sessions_.find(sessionId);
    if (found == sessions_.end() || !found->second->supervisor.Running())
        return false;
    const SessionSupervisor& supervisor = found->second->supervisor;
    report = {};
    report.locked = supervisor.WasLocked();
    report.hoursOut = supervisor.HoursOut();
    report.graceLeftMs = supervisor.GraceLeftMs(Now());
    return true;
}

Sessions::Sessions(HANDLE stop, SessionsEnvironment environment)
    : stop_(stop),
      env_(std::move(environment)),
      hours_(platform::SystemFiles(), env_.settingsFile),
      locks_(platform::SystemFiles(), env_.accountLocksFile),
      dayUse_(platform::SystemFiles(), env_.dayUseFile),
      wake_(NewEvent(EventReset::Automatic))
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
        JudgeHours();
        for (auto& [id, session] : sessions_) {
            Act(*session, session->supervisor.CheckAlive(Now()));
            Act(*session, session->supervisor.Tick(Now(), OthersLoggedOn(*session)));
        }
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
        slot->supervisor = SessionSupervisor(env_.events);
    }
    Session& session = *slot;
    // Another account may sign in to the same session number.
    session.account = env_.sectionOf ? env_.sectionOf(sessionId) : std::string();
    session.supervisor.SetAccount({platform::AccountNameOfSid(session.account), session.account});
    session.signedIn = true;
    session.lockKept = !env_.accountLocksFile.empty() && !session.account.empty() && locks_.Locked(session.account);
    Act(session, session.supervisor.LoggedOn(Now(), session.lockKept));
}

void Sessions::LoggedOff(DWORD sessionId)
{
    auto found = sessions_.find(sessionId);
    if (found == sessions_.end())
        return;
    // The account's lock stays in the file: signed out while locked, it is locked at its logon.
    found->second->signedIn = false;
    found->second->supervisor.LoggedOff();
    FollowLock(*found->second);
}

bool Sessions::OthersLoggedOn(const Session& session) const
{
    for (const auto& [id, other] : sessions_)
        if (other.get() != &session && other->signedIn)
            return true;
    return false;
}

void Sessions::JudgeHours()
{
    if (env_.settingsFile.empty())
        return;
    // Read again only when the file's text changed: a save through the service, or a copy put
    // in place by hand.
    hours_.Refresh();
    for (auto& [id, session] : sessions_) {
        if (!session->signedIn || session->account.empty())
            continue;
        const bool outside = TimeLeft(*session, 0) == 0;
        Act(*session, session->supervisor.HoursJudged(outside, Now()));
    }
}

std::int64_t Sessions::TimeLeft(Session& session, int grantMinutes)
{
    const config::WorkingHours hours = hours_.Of(session.account);
    const double local = config::LocalNow();
    const double universal = config::UniversalNow();
    const double judged = config::JudgedDateTime(hours, local, universal);
    const long day = config::DayNumberOf(judged);
    const bool inUse = session.supervisor.Running() && !session.supervisor.WasLocked() && InFront(session.id);
    const std::int64_t used = session.use.Elapsed(inUse, Now());
    if (!env_.dayUseFile.empty() && hours.limited) {
        const std::int64_t minuteBefore = dayUse_.Of(session.account, day).usedMs / 60'000;
        const bool kept = grantMinutes > 0 ? dayUse_.Grant(session.account, day, grantMinutes, universal)
                                           : dayUse_.Add(session.account, day, used);
        if (!kept)
            RecordProblem(EventType::Error, "The use of " + session.account + " could not be kept in " +
                                                env_.dayUseFile + ": " + ErrorText(GetLastError()) + ".");
        else if (grantMinutes > 0 || dayUse_.Of(session.account, day).usedMs / 60'000 != minuteBefore)
            // Nobody but SYSTEM and administrators reads or changes it.
            platform::ApplyFolderSecurity(env_.dayUseFile, kDayUseSecurity);
        if (grantMinutes > 0 && kept)
            env_.events(AccountRecord(EventId::MoreTimeGranted,
                                      {platform::AccountNameOfSid(session.account), session.account},
                                      {std::to_string(grantMinutes)}));
    }
    return TimeLeftToday(hours, judged, universal, dayUse_.Of(session.account, day));
}

void Sessions::KeepLock(Session& session)
{
    const bool locked = session.supervisor.WasLocked();
    if (env_.accountLocksFile.empty() || session.account.empty() || locked == session.lockKept)
        return;
    if (!locks_.Set(session.account, locked)) {
        RecordProblem(EventType::Error, "The lock of " + session.account + " could not be kept in " +
                                            env_.accountLocksFile + ": " + ErrorText(GetLastError()) + ".");
        return;
    }
    session.lockKept = locked;
    // Nobody but SYSTEM and administrators reads who was locked.
    platform::ApplyFolderSecurity(env_.accountLocksFile, kAccountLocksSecurity);
}

void Sessions::FollowLock(Session& session)
{
    if (!env_.taskManager || session.sid.empty())
        return;
    const bool locked = session.supervisor.Running() && session.supervisor.WasLocked();
    if (locked == session.taskManagerBlocked)
        return;
    const bool done = locked ? env_.taskManager->Block(session.sid) : env_.taskManager->Release(session.sid);
    if (done)
        session.taskManagerBlocked = locked;
    else
        RecordProblem(EventType::Warning, std::string("Task Manager could not be ") +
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
    case Kind::Replace:
        // Its end, seen by the wait like any other, brings the next copy, locked, and its record.
        if (session.process && !TerminateProcess(session.process.Get(), kReplacedExitCode))
            RecordProblem(EventType::Error, "vardex.exe in session " + std::to_string(session.id) +
                                                " could not be ended: " + ErrorText(GetLastError()) + ".");
        return;
    case Kind::LogOff: {
        DWORD error = ERROR_SUCCESS;
        const bool taken = env_.logoff(session.id, error);
        if (!taken && error != session.shutdownRefusal)
            RecordProblem(EventType::Error, "Windows refused the logoff of session " + std::to_string(session.id) +
                                                ": " + ErrorText(error) + "; it is asked again until it is done.");
        session.shutdownRefusal = taken ? ERROR_SUCCESS : error;
        session.supervisor.ShutdownTried(taken, Now());
        return;
    }
    case Kind::Disconnect: WTSDisconnectSession(WTS_CURRENT_SERVER_HANDLE, session.id, kWithoutWaiting); return;
    case Kind::Shutdown: {
        DWORD error = ERROR_SUCCESS;
        const bool taken = env_.shutdown(error);
        if (!taken && error != session.shutdownRefusal)
            RecordProblem(EventType::Error, "Windows refused the shutdown (" + action.reason +
                                                "): " + ErrorText(error) + "; it is asked again until it shuts down.");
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
        RecordProblem(EventType::Error, "No user token for session " + std::to_string(session.id) + ": " +
                                            ErrorText(GetLastError()) + ".");
        // No user: nothing to supervise until the next logon.
        session.signedIn = false;
        session.supervisor.LoggedOff();
        return;
    }
    const std::string sid = platform::TokenSid(token.Get());
    if (sid != session.sid && env_.taskManager) {
        // Held since a service that ended mid-lock, or a logoff whose hive was gone already.
        session.taskManagerBlocked = env_.taskManager->Holds(sid);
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
                if (!self->supervisor.Believes(processId))
                    return;
                self->supervisor.Reported(report, Now());
                KeepLock(*self);
                FollowLock(*self);
            },
            [this, self](unsigned long processId, const std::string& typed) {
                DWORD sessionId = 0;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    if (!self->supervisor.Believes(processId))
                        return CheckAnswer{};
                    sessionId = self->id;
                }
                // Outside the lock: a hash takes a while, and the sessions go on meanwhile.
                try {
                    if (env_.check)
                        return env_.check(sessionId, typed);
                } catch (const std::exception& e) {
                    RecordProblem(EventType::Error, std::string("A password could not be checked: ") + e.what() + ".");
                }
                return CheckAnswer{};
            },
            [this, self](unsigned long processId) {
                std::lock_guard<std::mutex> lock(mutex_);
                if (self->supervisor.Believes(processId))
                    self->supervisor.Heard(Now());
            },
            [this, self](unsigned long processId) {
                std::lock_guard<std::mutex> lock(mutex_);
                if (self->supervisor.Believes(processId))
                    self->supervisor.Answered(Now());
            },
            [this, self](unsigned long processId, int grantMinutes) -> std::int64_t {
                std::lock_guard<std::mutex> lock(mutex_);
                if (!self->supervisor.Believes(processId) || self->account.empty() || env_.settingsFile.empty())
                    return config::kNoEnd;
                const std::int64_t left = TimeLeft(*self, grantMinutes);
                if (grantMinutes > 0)
                    Wake();  // the hours judged again at once
                return left;
            });
        session.pipe->Start();
    }

    const std::string dir = platform::ProgramDirectory();
    Launched launched = LaunchAsUser(token.Get(), dir + kClientProgram, dir);
    if (!launched.process) {
        RecordProblem(EventType::Error, std::string(kClientProgram) + " could not be started in session " +
                                            std::to_string(session.id) + ": " + ErrorText(launched.error) + ".");
        Act(session, session.supervisor.StartFailed(Now()));
        return;
    }
    if (launched.integrityError != ERROR_SUCCESS)
        RecordProblem(EventType::Warning,
                      std::string(kClientProgram) + " in session " + std::to_string(session.id) +
                          " runs at its user's integrity level: " + ErrorText(launched.integrityError) + ".");
    session.process = std::move(launched.process);
    session.supervisor.Started(launched.processId, Now());
    FollowLock(session);
    Wake();
}

}  // namespace service
