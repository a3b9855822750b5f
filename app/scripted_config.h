// vardex.exe /export, /import, /set and /status: the settings as plain UTF-8 INI text in and
// out, every change applied as a save from the configuration window is, through the service
// where it is installed and by the same rules on the file otherwise. No window, no mutex.
#pragma once

#include <functional>
#include <string>

#include "app/command_words.h"
#include "platform/files.h"
#include "service/protocol.h"
#include "service/settings_rules.h"
#include "store/password_store.h"

namespace app {

// The exit codes a script reads.
enum ExitCode : int {
    kExitDone = 0,
    kExitUsage = 1,    // a form vardex.exe does not take
    kExitFile = 2,     // the file named: missing, unreadable, not UTF-8 or not INI text
    kExitRefused = 3,  // a key refused: unknown, out of range, a plain password, or not the caller's
    kExitFailed = 4,   // the service or the settings file could not be reached or written
};

struct ScriptEnvironment {
    // Without the service: the settings file, read and written here.
    std::string settingsFileName;
    // The settings file without the service, and the INI files.
    std::reference_wrapper<platform::FileSystem> files = platform::SystemFiles();
    // None: the service is not installed.
    service::SettingsSender sendToService;
    // Who runs the command, as the service would tell the peer: the account's section.
    service::Peer caller;
    // The section "Admin" stands for (an old file's account name resolved).
    service::ProfileOf profileOf;
    // A line typed without echo after the prompt; false when nothing can be typed.
    std::function<bool(const std::string& prompt, std::string& line)> readHidden;
    unsigned passwordIterations = store::kPasswordIterations;
    // For the hours left: now, and the separator a time bound may be written with.
    std::function<double()> localNow;
    std::function<double()> universalNow;
    char decimalSeparator = '.';
    // The zone's bias now (minutes), written beside changed hours as the window writes it.
    // None: hours are saved without it.
    std::function<int()> zoneBias;
    // Without an answer from the service: whether a lock runs in the caller's session.
    std::function<bool()> lockRuns;
};

struct ScriptResult {
    int exitCode = kExitDone;
    std::string out;  // for stdout: an export to "-", the status lines
    std::string err;  // for stderr: one line saying what failed
};

ScriptResult RunScript(const ScriptCommand& command, const ScriptEnvironment& env);

// The settings file (scrambled) as INI text: "[section]" and "key=value" lines, CR LF ended,
// a list key once per line of its list; the global section is "[]".
std::string SettingsAsIni(const std::string& content);

}  // namespace app
