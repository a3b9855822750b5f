// vardex.exe: the command words, one running copy, the hidden main window and its loop.
#include <windows.h>

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "app/command_words.h"
#include "app/install_commands.h"
#include "app/scripted_config.h"
#include "assets/resource_ids.h"
#include "common/names.h"
#include "config/config_window.h"
#include "lock/system_clock.h"
#include "platform/text.h"
#include "platform/win32/accounts_win32.h"
#include "platform/win32/console_win32.h"
#include "platform/win32/instance_win32.h"
#include "platform/win32/shell_win32.h"
#include "platform/win32/system_win32.h"
#include "platform/win32/ui/application.h"
#include "platform/win32/ui/timer.h"
#include "platform/win32/wide_text.h"
#include "service/client/service_link.h"
#include "service/client/settings_client.h"
#include "service/data_folder.h"

namespace {

// What a running copy shows, whatever else holds the mutex's name: its configuration window
// (hidden or not) and, from its first moments on, the application's window, both titled "Vardex".
const char* const kOwnWindowClasses[] = {names::kFormClass, names::kApplicationClass};
// How long a copy that has just taken the mutex may take to show its first window.
constexpr DWORD kOtherCopyStartMs = 3000;

bool AnotherCopysWindowExists()
{
    for (const char* className : kOwnWindowClasses) {
        const std::wstring wideClass = platform::Wide(className);
        const std::wstring title = platform::Wide(names::kWindowTitle);
        for (HWND w = FindWindowExW(nullptr, nullptr, wideClass.c_str(), title.c_str()); w;
             w = FindWindowExW(nullptr, w, wideClass.c_str(), title.c_str())) {
            DWORD process = 0;
            GetWindowThreadProcessId(w, &process);
            if (process != GetCurrentProcessId())
                return true;
        }
    }
    return false;
}

// The mutex alone is no proof: any program may hold that name. Another copy runs only when
// one of its windows turns up, soon.
bool AnotherCopyRuns()
{
    const DWORD start = GetTickCount();
    for (;;) {
        if (AnotherCopysWindowExists())
            return true;
        if (GetTickCount() - start > kOtherCopyStartMs)
            return false;
        Sleep(50);
    }
}

// Before the loop there is no window to own the report: it is task-modal.
int ReportAndFail(const std::exception& e)
{
    MessageBoxW(nullptr, platform::Wide(e.what()).c_str(), platform::Wide(ui::App().Title()).c_str(),
                MB_OK | MB_ICONERROR | MB_TASKMODAL);
    return 1;
}

// A scripted command: no window, no mutex of the running copy, which it leaves as it is.
int RunScriptCommand(const app::ScriptCommand& command)
{
    platform::ScriptConsole console;
    app::ScriptEnvironment env;
    const platform::Account account = platform::ProcessAccount();
    env.caller.profile = account.sid;
    env.caller.userName = account.name;
    env.caller.administratorsMember = account.administratorsMember;
    env.profileOf = [](const std::string& admin) {
        const std::string sid = platform::SidOfAccountName(admin);
        return sid.empty() ? admin : sid;
    };
    if (service::ServiceInstalled()) {
        env.sendToService = service::SendSettingsRequest;
        env.settingsFileName = service::DataDirectory() + names::kSettingsFile;
    } else {
        env.settingsFileName = platform::ProgramDirectory() + names::kSettingsFile;
    }
    env.readHidden = [&console](const std::string& prompt, std::string& line) {
        return console.ReadHidden(prompt, line);
    };
    env.decimalSeparator = platform::LocaleDecimalSeparator();
    env.zoneBias = [] { return lock::EffectiveBias(platform::ReadTimeZone()); };
    env.lockRuns = [] { return platform::MutexExists(names::kLockMutex); };
    const app::ScriptResult result = app::RunScript(command, env);
    console.Out(result.out);
    console.Err(result.err);
    return result.exitCode;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    const std::vector<std::string> arguments = platform::CommandLineArguments();
    const app::ScriptCommand script = app::ScriptCommandOf(arguments);
    if (script.verb != app::ScriptVerb::None)
        return RunScriptCommand(script);

    // A lock screen that stops answering stays as it is: Windows' ghost of it could be moved
    // or minimized.
    DisableProcessWindowsGhosting();
    const UINT lockMessage = RegisterWindowMessageW(platform::Wide(names::kLockMessage).c_str());

    const app::CommandWord word = app::CommandWordOf(arguments);
    const bool serviceInstalled = service::ServiceInstalled();
    try {
        if (word == app::CommandWord::Install) {
            app::InstallCommand();
            // The service starts the resident copy, as the session's user.
            if (serviceInstalled)
                return 0;
        }
        if (word == app::CommandWord::Uninstall) {
            app::UninstallCommand();
            return 0;
        }
    } catch (const std::exception& e) {
        return ReportAndFail(e);
    }

    // A copy started with the service's word is the session's one, whatever else runs or holds
    // the mutex's name: it takes its order only from a pipe its starter serves, and without a
    // valid one it locks, so that a stranger on the pipe (or none at all) gains nothing. The
    // word given by hand gains nothing either: that copy locks. Any other start asks the pipe
    // only where no copy runs, so that "Show" is not kept waiting.
    const bool startedByService = word == app::CommandWord::StartedByService;
    std::unique_ptr<service::ServiceLink> link;
    if (startedByService) {
        platform::CreateMutexFindsAnother(names::kInstanceMutex);
        link = std::make_unique<service::ServiceLink>(platform::ParentProcessId());
    } else if (platform::CreateMutexFindsAnother(names::kInstanceMutex) && AnotherCopyRuns()) {
        if (word == app::CommandWord::Show || !serviceInstalled) {
            if (word == app::CommandWord::Show)
                platform::BroadcastSend(lockMessage, config::kShowRequest, 0);
            return 0;
        }
        link = std::make_unique<service::ServiceLink>();
        if (!link->Connected())
            return 0;
    } else if (serviceInstalled) {
        link = std::make_unique<service::ServiceLink>();
    }
    config::ServiceTie tie;
    tie.installed = serviceInstalled;
    // The heartbeat comes from this thread's messages, the lock screen's and every modal loop's
    // among them: a hung or suspended thread misses it, and the service replaces the copy.
    ui::Timer heartbeat(static_cast<UINT>(service::kAliveIntervalMs));
    if (link && link->Connected()) {
        tie.order = link->Order();
        tie.report = [&link](const service::ClientReport& report) { link->Report(report); };
        tie.check = [&link](const std::string& typed) { return link->Check(typed); };
        tie.timeLeft = [&link](int grantMinutes) { return link->TimeLeft(grantMinutes); };
        heartbeat.OnTick = [&link] { link->Alive(); };
        heartbeat.Start();
    } else if (startedByService) {
        tie.order.lockAtOnce = true;
    }

    platform::SetTaskListEntry(platform::TaskListEntry::Hidden);

    ui::Application& application = ui::App();
    platform::MakeToolWindow(application.Handle());
    application.SetTitle("Vardex");
    // The padlock from the program's resources, at the size the system draws window icons.
    HICON icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(VARDEX_ICON), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
    application.SetIcon(icon);

    // A window of that class holds a start by hand, never the service's copy: anybody can make
    // one, and a copy that waits for ever is no lock at all.
    if (!startedByService)
        platform::WaitWhileWindowExists(names::kForeignWindowClass, [&application] { application.PumpMessages(); });

    {
        config::ConfigWindow mainForm(application, lockMessage, tie);
        application.Run();
    }

    platform::SetTaskListEntry(platform::TaskListEntry::Listed);
    return 0;
}
