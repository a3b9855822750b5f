// Many locks in one process, as a resident vardex.exe runs them over days: each one unlocked
// by typing the password and clicking UnLock, each attempt written to a real access log.
// What the toolkit holds must not grow, nor the process's memory or open files beyond a
// little noise. Wine reports no GDI, USER or handle counts, so the toolkit's own tally and
// Linux's view of this Wine process (through the Z: drive) stand in for them.
#include <windows.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "config/access_log.h"
#include "platform/win32/ui/application.h"
#include "platform/win32/ui/live_objects.h"
#include "platform/win32/ui/window.h"
#include "tests/support/temp_dir.h"
#include "tests/win/lock_session.h"

namespace ui {

// For the failure messages of the tally's comparisons.
void PrintTo(const LiveObjectCounts& c, std::ostream* out)
{
    *out << "{windows " << c.windows << ", fonts " << c.fonts << ", brushes " << c.brushes << ", bitmaps " << c.bitmaps
         << ", pens " << c.pens << ", icons " << c.icons << ", device contexts " << c.deviceContexts
         << ", kernel handles " << c.kernelHandles << ", hooks " << c.hooks << ", image lists " << c.imageLists
         << ", menus " << c.menus << "}";
}

}  // namespace ui

namespace {

constexpr int kCycles = 200;
// The first locks load what the process keeps afterwards (fonts, the lock screen's class,
// Wine's caches); memory is compared from here on.
constexpr int kWarmUpCycles = 10;
constexpr long kRssSlackKb = 4096;
constexpr long kFdSlack = 4;
const char kPassword[] = "pw";  // the stored plain form: no hashing in every cycle

// What Linux says of this process. Wine runs each Windows process as one Linux process, and
// its Z: drive is the Linux root; but the wineserver opens files for its clients, so
// Z:\proc\self is the server. The process is found by its command line, which Wine sets to
// the program's Windows path.
struct LinuxView {
    long rssKb = -1;  // VmRSS
    long fds = -1;    // entries of /proc/<pid>/fd
};

std::string ReadWhole(const std::string& path)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "";
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        text.append(buffer, got);
    CloseHandle(file);
    return text;
}

std::string LowerFileName(std::string path)
{
    path.erase(0, path.find_last_of("\\/") + 1);
    for (char& c : path)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return path;
}

// "Z:\proc\<pid>" of this process; empty unless exactly one process runs this program.
std::string OwnProcDir()
{
    char module[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, module, MAX_PATH);
    const std::string self = LowerFileName(module);
    std::vector<std::string> found;
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA("Z:\\proc\\*", &entry);
    if (find == INVALID_HANDLE_VALUE)
        return "";
    do {
        const std::string pid = entry.cFileName;
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string dir = "Z:\\proc\\" + pid;
        const std::string command = ReadWhole(dir + "\\cmdline");
        if (!command.empty() && LowerFileName(command.c_str()) == self)
            found.push_back(dir);
    } while (FindNextFileA(find, &entry));
    FindClose(find);
    return found.size() == 1 ? found.front() : "";
}

LinuxView ReadLinuxView(const std::string& procDir)
{
    LinuxView view;
    std::istringstream status(ReadWhole(procDir + "\\status"));
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            view.rssKb = std::stol(line.substr(6));
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((procDir + "\\fd\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        view.fds = 0;
        do {
            const std::string name = entry.cFileName;
            view.fds += name != "." && name != "..";
        } while (FindNextFileA(find, &entry));
        FindClose(find);
    }
    return view;
}

SIZE_T WorkingSetKb()
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.WorkingSetSize / 1024;
}

int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

class Soak : public LockSession {
protected:
    Soak()
    {
        record.logFile = true;
        env.logFileName = logFile;
        env.messageBox = [](const std::string& text, const std::string& caption, unsigned flags) {
            return ui::App().MessageBox(text, caption, flags);
        };
    }

    bool LockAndUnlock(config::AccessLog& log)
    {
        return Lock({Locked, Type(kPassword), FieldReads(kPassword), ClickUnLock()}, kPassword,
                    [&log](const std::string& line) { log.WriteLogLine(line); });
    }

    TempDir dir;
    const std::string logFile = dir.File("alice.log");
    config::Settings record;
    config::AccessLogEnvironment env;
};

TEST_F(Soak, ManyLocksInOneProcessHoldNothingMoreThanTheFirst)
{
    config::AccessLog log(record, env);
    ASSERT_TRUE(LockAndUnlock(log));
    const ui::LiveObjectCounts afterFirst = ui::LiveObjects();
    // The application's hidden window owns the forms and stays for the process's life; it is
    // one of ours, so the tally counts it.
    ASSERT_NE(ui::Window::FromHandle(ui::App().Handle()), nullptr);
    EXPECT_EQ(afterFirst.windows, 1) << "the lock screen's windows outlived it";
    EXPECT_EQ(afterFirst.kernelHandles, 0) << "the lock's mutex or a file outlived it";
    EXPECT_EQ(afterFirst.deviceContexts, 0);
    EXPECT_EQ(afterFirst.pens, 0);
    EXPECT_EQ(afterFirst.hooks, 0) << "the lock's keyboard or WinEvent hook outlived it";

    const std::string procDir = OwnProcDir();
    ASSERT_FALSE(procDir.empty()) << "this process is not found under Z:\\proc";
    LinuxView warm;
    SIZE_T warmWorkingSetKb = 0;
    for (int cycle = 2; cycle <= kCycles; ++cycle) {
        ASSERT_TRUE(LockAndUnlock(log)) << "cycle " << cycle;
        ASSERT_EQ(ui::LiveObjects(), afterFirst) << "cycle " << cycle;
        if (cycle == kWarmUpCycles) {
            warm = ReadLinuxView(procDir);
            warmWorkingSetKb = WorkingSetKb();
        }
    }
    const LinuxView end = ReadLinuxView(procDir);
    const SIZE_T endWorkingSetKb = WorkingSetKb();
    std::printf("tally %ld windows, %ld fonts, %ld brushes, %ld bitmaps, %ld pens, %ld icons, %ld DCs, %ld handles, "
                "%ld hooks, %ld image lists, %ld menus\n"
                "%s\n"
                "after %d locks: VmRSS %ld kB, %ld fds, working set %lu kB\n"
                "after %d locks: VmRSS %ld kB, %ld fds, working set %lu kB\n",
                afterFirst.windows, afterFirst.fonts, afterFirst.brushes, afterFirst.bitmaps, afterFirst.pens,
                afterFirst.icons, afterFirst.deviceContexts, afterFirst.kernelHandles, afterFirst.hooks,
                afterFirst.imageLists, afterFirst.menus, procDir.c_str(), kWarmUpCycles, warm.rssKb, warm.fds,
                static_cast<unsigned long>(warmWorkingSetKb), kCycles, end.rssKb, end.fds,
                static_cast<unsigned long>(endWorkingSetKb));

    ASSERT_GT(warm.rssKb, 0) << procDir << "\\status cannot be read";
    ASSERT_GT(warm.fds, 0) << procDir << "\\fd cannot be listed";
    EXPECT_LE(end.rssKb - warm.rssKb, kRssSlackKb);
    EXPECT_LE(end.fds - warm.fds, kFdSlack);

    const std::string written = ReadFileBytes(logFile);
    EXPECT_EQ(Count(written, " Access Permitted\r\n"), kCycles);
    EXPECT_EQ(Count(written, "\r\n"), kCycles) << "lines other than the unlocks";
    EXPECT_TRUE(reports.empty()) << reports.front();
}

}  // namespace
