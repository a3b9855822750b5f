// VardexService: a LocalSystem service that keeps one vardex.exe running in every interactive
// session as that session's user, starts it again when it is killed (locked again if it was),
// shuts Windows down itself when run-out working hours are not enforced, and is the one writer
// of the settings and the logs. This file is its part with the service manager: the status
// it reports while it starts, runs and stops, the controls it answers, and the stop event that
// ends every wait of the service.
#include <windows.h>
#include <wtsapi32.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/names.h"
#include "config/access_log.h"
#include "platform/local_time.h"
#include "platform/text.h"
#include "platform/win32/accounts_win32.h"
#include "platform/win32/handles.h"
#include "platform/win32/linkless_files.h"
#include "platform/win32/registry_win32.h"
#include "platform/win32/secured_folder.h"
#include "platform/win32/shell_win32.h"
#include "platform/win32/wide_text.h"
#include "service/data_folder.h"
#include "service/install_settings.h"
#include "service/password_guard.h"
#include "service/program/bcdedit.h"
#include "service/program/event_log.h"
#include "service/program/pipe_server.h"
#include "service/program/session_launch.h"
#include "service/program/sessions.h"
#include "service/program/settings_pipe.h"
#include "service/program/user_policy.h"
#include "service/settings_rules.h"
#include "store/identity.h"

namespace {

// Each step of the start and of the stop takes well under this: the service manager waits
// this long for the next checkpoint before it takes the service for hung. The stop's longest
// step is a settings request being applied (a password hashed at full cost).
constexpr DWORD kWaitHintMs = 10000;

// What the service manager is told, and the checkpoints that show a start or stop going on.
class ServiceStatus {
public:
    void Attach(SERVICE_STATUS_HANDLE handle) { handle_ = handle; }

    void Report(DWORD state, DWORD win32Exit = NO_ERROR)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!handle_ || state_ == SERVICE_STOPPED)
            return;
        const bool pending = state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING;
        // A stop asked for while starting is not undone by the start's later steps.
        if (state_ == SERVICE_STOP_PENDING && (state == SERVICE_START_PENDING || state == SERVICE_RUNNING))
            return;
        checkpoint_ = pending && state == state_ ? checkpoint_ + 1 : (pending ? 1 : 0);
        state_ = state;
        SERVICE_STATUS s{};
        s.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
        s.dwCurrentState = state;
        s.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN |
                                                              SERVICE_ACCEPT_SESSIONCHANGE | SERVICE_ACCEPT_POWEREVENT
                                                        : 0;
        s.dwWin32ExitCode = win32Exit;
        s.dwCheckPoint = checkpoint_;
        s.dwWaitHint = pending ? kWaitHintMs : 0;
        SetServiceStatus(handle_, &s);
    }

private:
    std::mutex mutex_;
    SERVICE_STATUS_HANDLE handle_ = nullptr;
    DWORD state_ = 0;
    DWORD checkpoint_ = 0;
};

const char kAccountLocksFile[] = "locked-accounts.txt";
const char kDayUseFile[] = "day-use.txt";

#ifdef VARDEX_RECORD_SHUTDOWN
// The test build: the backstop's shutdown and logoff are written into "system-calls.txt" beside
// the program instead, as a real one would end Wine's every process.
bool Record(const std::string& line)
{
    const std::string name = platform::ProgramDirectory() + "system-calls.txt";
    std::FILE* file = std::fopen(name.c_str(), "ab");
    if (!file)
        return false;
    std::fputs((line + "\n").c_str(), file);
    std::fclose(file);
    return true;
}
#endif

service::SessionsEnvironment SessionsSetUp(service::PasswordCheck check, service::TaskManagerBlock* taskManager)
{
    service::SessionsEnvironment env;
    env.check = std::move(check);
    env.taskManager = taskManager;
    const std::string data = service::DataDirectory();
    if (!data.empty()) {
        env.settingsFile = data + names::kSettingsFile;
        env.accountLocksFile = data + kAccountLocksFile;
        env.dayUseFile = data + kDayUseFile;
    }
#ifdef VARDEX_RECORD_SHUTDOWN
    env.shutdown = [](DWORD&) { return Record("InitiateSystemShutdownEx"); };
    env.logoff = [](DWORD session, DWORD&) { return Record("WTSLogoffSession " + std::to_string(session)); };
#endif
    return env;
}

// "Admin" holds a SID, or in an older file the administrator's name.
std::string AdminSectionOf(const std::string& admin)
{
    if (store::IsSidText(admin))
        return admin;
    const std::string sid = platform::SidOfAccountName(admin);
    return sid.empty() ? store::ProfileNameOf(platform::NewSystemRegistry, admin) : sid;
}

// The checks of every session's passwords: one at a time, and never while a settings request
// writes the file.
class Checks {
public:
    explicit Checks(std::mutex& writes) : writes_(writes) {}

    service::CheckAnswer Check(DWORD sessionId, const std::string& typed)
    {
        const std::string section = service::SectionOfSessionUser(sessionId);
        std::lock_guard<std::mutex> lock(writes_);
        if (!guard_)
            guard_ = std::make_unique<service::PasswordGuard>(Environment());
        if (section.empty())
            return {};
        return guard_->Check(section, typed);
    }

private:
    static service::GuardEnvironment Environment()
    {
        service::GuardEnvironment env;
        env.dataDirectory = service::DataDirectory();
        env.files = platform::LinklessFiles();
        env.profileOf = AdminSectionOf;
        // Milliseconds since the boot: nobody sets it.
        env.clock = platform::MillisecondsSinceStart;
        env.logLine = [](const std::string& text) {
            return config::LogLine(platform::LocalTimeNow(), platform::LocaleDateSeparator(),
                                   platform::LocaleTimeSeparator(), text);
        };
        env.guessesWritten = [](const std::string& path) { service::SecurePrivateFile(path); };
        env.settingsWritten = [](const std::string& path) { service::SecurePrivateFile(path); };
        env.logWritten = [](const std::string& path, const std::string& section) {
            if (store::IsSidText(section))
                platform::ApplyFolderSecurity(path, service::LogFileSecurity(section));
        };
        env.events = service::WriteEvent;
        env.accountName = platform::AccountNameOfSid;
        return env;
    }

    std::mutex& writes_;
    std::unique_ptr<service::PasswordGuard> guard_;
};

// One value of the installation's first settings; a value of another type than text counts as
// given and empty, so that it is refused rather than passed over.
std::optional<std::string> InstallValue(platform::Registry& key, const char* name)
{
    if (!key.ValueExists(name))
        return std::nullopt;
    return key.GetDataKind(name) == platform::ValueKind::String ? key.ReadString(name) : std::string();
}

// The first settings an installation package left (ADMIN, LOCKATSTARTUP) written into the
// settings file once; they are deleted then, so that a later change through the configuration
// window stands. Left for the next start when the file cannot be written.
void TakeInstallationSettings(std::mutex& settingsWrites)
{
    const auto registry = platform::NewSystemRegistry();
    registry->SetRootKey(platform::RootKey::LocalMachine);
    if (!registry->OpenKey(service::kInstallSettingsKey, platform::KeyOpening::Existing))
        return;
    service::InstallSettings given;
    given.admin = InstallValue(*registry, service::kInstallAdminValue);
    given.lockAtStartup = InstallValue(*registry, service::kInstallLockAtStartupValue);
    registry->CloseKey();

    const std::string fileName = service::DataDirectory() + names::kSettingsFile;
    if (!given.Empty()) {
        std::lock_guard<std::mutex> lock(settingsWrites);
        try {
            bool written = false;
            const std::vector<std::string> refused =
                service::ApplyInstallSettingsToFile(platform::LinklessFiles(), fileName, given,
                                                    platform::SidOfAccountName, written);
            if (written)
                service::SecurePrivateFile(fileName);
            for (const std::string& value : refused)
                service::RecordProblem(service::EventType::Warning,
                                       "The installation's setting was not applied: " + value + ".");
        } catch (const std::exception& e) {
            service::RecordProblem(service::EventType::Error, "The installation's settings could not be written to " +
                                                                  fileName + ": " + e.what() +
                                                                  ". They are tried again at the next start.");
            return;
        }
    }
    registry->DeleteKey(service::kInstallSettingsKey);
}

// The service's one instance: the control handler reaches it from the dispatcher's thread.
struct Service {
    ServiceStatus status;
    // Manual reset: every wait of the service ends at it.
    platform::OwnedHandle stop = service::NewEvent(service::EventReset::Manual);
    // Held by every write of the settings file.
    std::mutex settingsWrites;
    Checks checks{settingsWrites};
    service::TaskManagerBlock taskManager = service::NewTaskManagerBlock();
    service::Sessions sessions{
        stop.Get(),
        SessionsSetUp([this](DWORD sessionId, const std::string& typed) { return checks.Check(sessionId, typed); },
                      &taskManager)};
};

Service* g_service = nullptr;

DWORD WINAPI ControlHandler(DWORD control, DWORD eventType, void* eventData, void*)
{
    switch (control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
        g_service->status.Report(SERVICE_STOP_PENDING);
        SetEvent(g_service->stop.Get());
        return NO_ERROR;
    case SERVICE_CONTROL_SESSIONCHANGE: {
        const DWORD session = static_cast<WTSSESSION_NOTIFICATION*>(eventData)->dwSessionId;
        if (eventType == WTS_SESSION_LOGON || eventType == WTS_CONSOLE_CONNECT || eventType == WTS_REMOTE_CONNECT)
            g_service->sessions.Changed(session, service::SessionChange::LoggedOn);
        else if (eventType == WTS_SESSION_LOGOFF)
            g_service->sessions.Changed(session, service::SessionChange::LoggedOff);
        return NO_ERROR;
    }
    case SERVICE_CONTROL_POWEREVENT:
        if (eventType == PBT_APMRESUMEAUTOMATIC)
            g_service->sessions.Resumed();
        return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE: return NO_ERROR;
    }
    return ERROR_CALL_NOT_IMPLEMENTED;
}

void WINAPI ServiceMain(DWORD, wchar_t**)
{
    static Service instance;
    g_service = &instance;
    SERVICE_STATUS_HANDLE handle =
        RegisterServiceCtrlHandlerExW(platform::Wide(names::kServiceName).c_str(), ControlHandler, nullptr);
    if (!handle)
        return;
    Service& self = instance;
    self.status.Attach(handle);
    self.status.Report(SERVICE_START_PENDING);
    if (!self.stop) {
        self.status.Report(SERVICE_STOPPED, GetLastError());
        return;
    }

    // Before the first record: the key names this program, wherever it was installed or moved.
    if (!service::RegisterThisProgramsMessages())
        service::RecordProblem(service::EventType::Warning,
                               "The event source could not be registered: " + service::ErrorText(GetLastError()) + ".");

    // Before any vardex.exe starts: it finds its settings in the data folder.
    const std::string programDirectory = platform::ProgramDirectory();
    const service::PreparedFolder folder = service::PrepareDataFolder(programDirectory, service::DataDirectory());
    if (folder.setAside)
        service::RecordProblem(folder.asideTo.empty() ? service::EventType::Error : service::EventType::Warning,
                               "The data folder " + service::DataDirectory() + " was not the service's own (" +
                                   folder.reason + "): " +
                                   (folder.asideTo.empty() ? "it could not be renamed aside."
                                                           : "renamed to " + folder.asideTo + " and made afresh."));
    if (!folder.secured)
        service::RecordProblem(service::EventType::Error, "The data folder " + service::DataDirectory() +
                                                              " could not be made with its access list.");
    // Before any copy reads the settings.
    TakeInstallationSettings(self.settingsWrites);
    // A service that ended during a lock left Task Manager blocked: given back before any copy
    // starts, whose lock blocks it anew.
    if (!self.taskManager.ReleaseAll())
        service::RecordProblem(service::EventType::Warning,
                               "Task Manager could not be given back to every account that a lock had kept from it.");
    self.status.Report(SERVICE_START_PENDING);

    service::SettingsServiceEnvironment env;
    env.dataDirectory = service::DataDirectory();
    env.settingsFileName = names::kSettingsFile;
    env.files = platform::LinklessFiles();
    env.runBcdedit = service::RunBcdedit;
    env.profileOf = AdminSectionOf;
    env.secureFile = platform::ApplyFolderSecurity;
    env.settingsWritten = [](const std::string& path) { service::SecurePrivateFile(path); };
    env.events = service::WriteEvent;
    env.sessionState = [&self](unsigned long session, service::ClientReport& report) {
        return self.sessions.StateOf(session, report);
    };
    service::SettingsPipe settings(names::kSettingsPipe, env, self.settingsWrites);
    if (!settings.Start())
        service::RecordProblem(service::EventType::Error,
                               "The settings pipe could not be made: " + service::ErrorText(GetLastError()) + ".");
    self.status.Report(SERVICE_START_PENDING);

    self.status.Report(SERVICE_RUNNING);
    self.sessions.Run();

    // Each step ends its waits at the stop event; what is left is joining the threads.
    self.status.Report(SERVICE_STOP_PENDING);
    settings.Stop();
    self.status.Report(SERVICE_STOP_PENDING);
    self.status.Report(SERVICE_STOPPED);
}

}  // namespace

// The uninstaller's word: Task Manager given back to every account the service kept it from,
// the service stopped already. Exit code 0 when nothing is left held.
const char kReleaseWord[] = "ReleaseTaskManager";

int main(int argc, char** argv)
{
    if (argc == 2 && std::string(argv[1]) == kReleaseWord)
        return service::NewTaskManagerBlock().ReleaseAll() ? 0 : 1;

    std::wstring name = platform::Wide(names::kServiceName);
    const SERVICE_TABLE_ENTRYW table[] = {{&name[0], ServiceMain}, {nullptr, nullptr}};
    return StartServiceCtrlDispatcherW(table) ? 0 : 1;
}
