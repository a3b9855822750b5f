// Linked into vardex_e2e only: the calls that would shut Windows down or move its clock write
// a line into "system-calls.txt" beside the program instead. Under Wine a real ExitWindowsEx
// ends every process of the prefix, the test driver with them. While a file
// "shutdown-refused.txt" lies beside the program, the recorded ExitWindowsEx fails, as
// Windows refuses a shutdown (ERROR_ACCESS_DENIED).
//
// The program's own readings of the clock (local and UTC) are faked too, so that a test can
// move them without moving the machine's: a file "clock-move.txt" beside the program, holding seconds, moves
// the reading once by that much (the file is removed when read), and a recorded
// SetSystemTime moves the reading to the time it was given.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "lock/system_controls.h"
#include "platform/local_time.h"
#include "platform/win32/system_time_win32.h"

namespace {

std::string FileBesideProgram(const char* file)
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string name = path;
    name.erase(name.find_last_of("\\/") + 1);
    return name + file;
}

std::string RecordFileName() { return FileBesideProgram("system-calls.txt"); }

// 100 ns units, as FILETIME counts.
constexpr std::int64_t kTicksPerSecond = 10000000;
std::int64_t clockOffset = 0;

std::int64_t TicksOf(const SYSTEMTIME& time)
{
    FILETIME file{};
    SystemTimeToFileTime(&time, &file);
    return (static_cast<std::int64_t>(file.dwHighDateTime) << 32) | file.dwLowDateTime;
}

SYSTEMTIME TimeOf(std::int64_t ticks)
{
    FILETIME file{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME time{};
    FileTimeToSystemTime(&file, &time);
    return time;
}

std::int64_t RealLocalTicks()
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return TicksOf(now);
}

void TakeRequestedMove()
{
    const std::string name = FileBesideProgram("clock-move.txt");
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (!file)
        return;
    char text[32] = {};
    const std::size_t read = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    // Half written: taken at the next reading.
    if (read == 0 || text[read - 1] != '\n')
        return;
    clockOffset += std::strtoll(text, nullptr, 10) * kTicksPerSecond;
    DeleteFileA(name.c_str());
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
        if (GetFileAttributesA(FileBesideProgram("shutdown-refused.txt").c_str()) != INVALID_FILE_ATTRIBUTES) {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        return true;
    };
    calls.setSystemTime = [](const platform::SystemTime& t) {
        char text[64];
        std::snprintf(text, sizeof text, "SetSystemTime %04u-%02u-%02u %02u:%02u:%02u", t.year, t.month, t.day, t.hour,
                      t.minute, t.second);
        Record(text);
        SYSTEMTIME local{};
        const SYSTEMTIME universal = platform::ToWindowsTime(t);
        if (SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local))
            clockOffset = TicksOf(local) - RealLocalTicks();
        return true;
    };
    return calls;
}

// In place before WinMain runs, for the whole run.
const lock::ScopedSystemCalls recorder(Recording());

}  // namespace

namespace platform {

// Replaces the library's GetLocalTime reading in this program.
SystemTime LocalTimeNow()
{
    TakeRequestedMove();
    return FromWindowsTime(TimeOf(RealLocalTicks() + clockOffset));
}

// And its GetSystemTime reading, moved alike: the clock guard compares this one.
SystemTime UniversalTimeNow()
{
    TakeRequestedMove();
    SYSTEMTIME now{};
    GetSystemTime(&now);
    return FromWindowsTime(TimeOf(TicksOf(now) + clockOffset));
}

}  // namespace platform
