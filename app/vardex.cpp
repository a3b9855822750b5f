// vardex.exe: the command words, one running copy, the hidden main window and its loop, and
// the forced shutdown when the run was asked to end that way.
#include <windows.h>

#include <exception>

#include "app/command_words.h"
#include "app/install_commands.h"
#include "config/config_window.h"
#include "lock/padlock_picture.h"
#include "lock/system_controls.h"
#include "platform/win32/instance_win32.h"
#include "platform/win32/ui/application.h"

namespace {

const char kLockMessageName[] = "Vdxms01";
const char kInstanceMutexName[] = "Vdxmu01";
// Another program's window that must be gone before ours appear.
const char kForeignWindowClass[] = "Qorvinshade";
constexpr UINT kForcedShutdown = EWX_SHUTDOWN | EWX_FORCE;

// Before the loop there is no window to own the report: it is task-modal.
int ReportAndFail(const std::exception& e)
{
    MessageBoxA(nullptr, e.what(), ui::App().Title().c_str(), MB_OK | MB_ICONERROR | MB_TASKMODAL);
    return 1;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    config::LockMessage = RegisterWindowMessageA(kLockMessageName);

    const app::CommandWord word = app::CommandWordOf(platform::CommandLineArguments());
    try {
        if (word == app::CommandWord::Install)
            app::InstallCommand();
        if (word == app::CommandWord::Uninstall) {
            app::UninstallCommand();
            return 0;
        }
    } catch (const std::exception& e) {
        return ReportAndFail(e);
    }

    if (platform::CreateMutexFindsAnother(kInstanceMutexName)) {
        if (word == app::CommandWord::Show)
            platform::BroadcastSend(config::LockMessage, config::kShowRequest, 0);
        return 0;
    }

    platform::HideFromTaskList(true);

    ui::Application& application = ui::App();
    platform::MakeToolWindow(application.Handle());
    application.SetTitle("Vardex");
    application.SetTag(0);
    const platform::OwnedIcon icon = lock::PadlockIcon(GetSystemMetrics(SM_CXICON));
    application.SetIcon(icon.Get());

    platform::WaitWhileWindowExists(kForeignWindowClass, [&application] { application.ProcessMessages(); });

    {
        config::ConfigWindow mainForm(application);
        application.Run();
    }

    if (application.Tag() == 1)
        lock::ShutdownWindows(kForcedShutdown);
    platform::HideFromTaskList(false);
    return 0;
}
