// Linked into vardex_e2e only: the calls that would shut Windows down or move its clock write
// a line into "system-calls.txt" beside the program instead. Under Wine a real ExitWindowsEx
// ends every process of the prefix, the test driver with them.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "lock/system_controls.h"

namespace {

std::string RecordFileName()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string name = path;
    name.erase(name.find_last_of("\\/") + 1);
    return name + "system-calls.txt";
}

void Record(const std::string& line)
{
    if (std::FILE* file = std::fopen(RecordFileName().c_str(), "ab")) {
        std::fputs((line + "\n").c_str(), file);
        std::fclose(file);
    }
}

lock::SystemCalls Recording()
{
    lock::SystemCalls calls = lock::CurrentSystemCalls();
    calls.exitWindows = [](std::uint32_t flags) {
        Record("ExitWindowsEx " + std::to_string(flags));
        return true;
    };
    calls.setSystemTime = [](const platform::SystemTime& t) {
        char text[64];
        std::snprintf(text, sizeof text, "SetSystemTime %04u-%02u-%02u %02u:%02u:%02u", t.year, t.month, t.day,
                      t.hour, t.minute, t.second);
        Record(text);
        return true;
    };
    return calls;
}

// In place before WinMain runs, for the whole run.
const lock::ScopedSystemCalls recorder(Recording());

}  // namespace
