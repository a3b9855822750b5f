// What the "Install" and "Uninstall" commands decide, over the registry, the files and the
// settings store; the Win32 side supplies the message boxes, the renames and the program start.
#pragma once

#include <functional>
#include <string>

#include "platform/accounts.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "service/protocol.h"

namespace app {

extern const char kUninstallKey[];    // the setup tool's entry under HKEY_LOCAL_MACHINE
extern const char kUninstallTitle[];  // "Vardex Uninstall"
extern const char kBootFileName[];    // "c:\\msdos.sys"

// MessageBoxA's styles and answers, as it numbers them.
constexpr unsigned kBoxOk = 0x0;
constexpr unsigned kBoxOkCancel = 0x1;
constexpr unsigned kBoxYesNo = 0x4;
constexpr unsigned kBoxIconQuestion = 0x20;
constexpr unsigned kBoxIconWarning = 0x30;
constexpr unsigned kBoxTaskModal = 0x2000;
constexpr int kAnswerOk = 1;
constexpr int kAnswerYes = 6;

// The part of a setup tool's uninstall command up to and including its last backslash or
// colon; empty when it has neither. The tool quotes the path, so the quote stays in front.
std::string UninstallPrefix(const std::string& uninstallString);

struct SetupEnvironment {
    platform::RegistryFactory newRegistry;  // none: the registry steps are skipped
    std::reference_wrapper<platform::FileSystem> files = platform::SystemFiles();
    // Fails when the target exists, as MoveFileA does.
    std::function<bool(const std::string& from, const std::string& to)> renameFile;

    std::string settingsFileName;
    // Where the Vardex service keeps the settings file from users: "Admin" is read from its
    // READ answer. A service that does not answer leaves the file itself, which its access list
    // opens to administrators. None: the file is read.
    service::SettingsSender sendToService;
    // Who runs the command, as "Admin" names users; empty: the logged-on user the registry names.
    std::string currentUserName;
    // The account that runs the command; with a SID, the administrator is the account "Admin"
    // stands for or any member of Administrators (store::IsAdministrator), no longer whoever
    // runs it while "Admin" is empty.
    platform::Account account;
    // The SID an old file's "Admin" name stands for; none or empty: unknown.
    std::function<std::string(const std::string& name)> sidOfName;
    std::string bootFileName = kBootFileName;
    std::function<int(const std::string& text, const std::string& caption, unsigned flags)> messageBox;
    // Starts a command line and does not wait for it.
    std::function<void(const std::string& commandLine)> startProgram;
};

// Points the uninstall entry at "vardex.exe" Uninstall, keeps the tool's own command as
// "OldUninstallString", and renames the uninstaller's "unins001" files in the current
// directory to "unins000".
void RunInstall(const SetupEnvironment& env);

// Refuses a user who is not the administrator, asks, optionally clears the system settings
// the program changes, then starts the tool's own uninstaller. Errors of the settings file and
// of the boot file pass to the caller.
void RunUninstall(const SetupEnvironment& env);

}  // namespace app
