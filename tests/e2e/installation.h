// What an installation of Vardex leaves in the prefix, read as Windows and the shell read it, and
// the programs an installation test runs: shared by the tests of the setup program and of the
// Windows Installer package.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "service/task_manager_block.h"
#include "tests/e2e/vardex_driver.h"

namespace e2e {

// ---- Where an installation puts things

std::string ProgramDir();
std::string Installed(const std::string& file);
// Where the settings and logs live while the Vardex service is registered.
std::string DataDir();
std::string InData(const std::string& file);
// Deleted even when read-only; nothing when missing.
void RemoveFile(const std::string& path);
// The data folder and every file the programs left in it (settings, logs, the service's state
// files), so that no case starts from what an earlier one locked, counted or kept.
void RemoveDataFolder();
std::string ScreenSaverFile();
// The Start menu folder of all users that the setup makes, and its shortcuts.
std::string MenuDir();
extern const char* const kMenuLinks[2];
std::string SystemFolder();

// What a shortcut starts, read through the shell as Explorer reads it (COM initialised).
struct Link {
    bool read = false;
    std::string target;
    std::string arguments;
    std::string directory;
};
Link ReadLink(const std::string& path);

// ---- The registry of the prefix

HKEY OpenMachineKey(const char* path, REGSAM access = KEY_READ);
bool KeyExists(const char* path);
// The service's Safe Mode keys, Minimal and Network.
extern const char* const kSafeBootKeys[2];
// The key's default value, "<absent>" when the key or the value is missing.
std::string DefaultValueOf(const char* path);

// The test's own account, and Task Manager's policy value in its hive.
std::string OurSid();
service::PolicyValue TaskManagerPolicy();
void SetTaskManagerPolicy(const service::PolicyValue& value);

// ---- Processes of the prefix, by their program file

std::string ImageOf(DWORD id);
// Ids of the running processes (but this one) the predicate picks by exe name and image path.
std::vector<DWORD> ProcessesWhere(bool (*matches)(const std::string& exeName, const std::string& image));
void EndAll(const std::vector<DWORD>& ids);

struct Process {
    HANDLE process = nullptr;
    DWORD id = 0;
};
Process StartProgram(const std::string& path, const std::string& arguments, const std::string& directory);
// The exit code once the run has ended; STILL_ACTIVE when it had not ended in time (it is then
// ended here, so that no test leaves it behind).
DWORD Finish(Process& run, DWORD limitMs = kWaitMs);

// ---- The Vardex service as the service manager has it

struct ServiceFacts {
    bool exists = false;
    DWORD startType = 0;
    DWORD state = 0;
    std::string binary;
    std::string account;
};
ServiceFacts QueryService();
// Stopped and deleted, whatever a test left.
void RemoveService();

}  // namespace e2e
