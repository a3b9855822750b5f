#include "app/install_commands.h"

#include <windows.h>

#include <string>

#include "app/uninstall_entry.h"
#include "common/names.h"
#include "platform/win32/accounts_win32.h"
#include "platform/win32/registry_win32.h"
#include "platform/win32/shell_win32.h"
#include "platform/win32/system_win32.h"
#include "service/client/service_link.h"
#include "service/client/settings_client.h"
#include "service/data_folder.h"

namespace app {

static_assert(kBoxOk == MB_OK && kBoxOkCancel == MB_OKCANCEL && kBoxYesNo == MB_YESNO &&
                  kBoxIconQuestion == MB_ICONQUESTION && kBoxIconWarning == MB_ICONWARNING &&
                  kBoxTaskModal == MB_TASKMODAL,
              "message box styles");
static_assert(kAnswerOk == IDOK && kAnswerYes == IDYES, "message box answers");

namespace {

SetupEnvironment SystemEnvironment()
{
    SetupEnvironment env;
    env.newRegistry = platform::NewSystemRegistry;
    env.renameFile = platform::RenameFile;
    // Where the Vardex service is installed, the settings are in its data folder and "Admin"
    // names Windows accounts, as the service knows its users.
    if (service::ServiceInstalled()) {
        env.settingsFileName = service::DataDirectory() + names::kSettingsFile;
        env.currentUserName = service::WindowsUserName();
        env.sendToService = service::SendSettingsRequest;
    } else {
        env.settingsFileName = platform::ProgramDirectory() + names::kSettingsFile;
    }
    // Before the message loop: task-modal, with no owner window.
    env.messageBox = [](const std::string& text, const std::string& caption, unsigned flags) {
        return platform::ShowMessageBox(text, caption, flags);
    };
    env.startProgram = platform::RunCommandLine;
    env.account = platform::ProcessAccount();
    env.sidOfName = platform::SidOfAccountName;
    return env;
}

}  // namespace

void InstallCommand() { RunInstall(SystemEnvironment()); }

void UninstallCommand() { RunUninstall(SystemEnvironment()); }

}  // namespace app
