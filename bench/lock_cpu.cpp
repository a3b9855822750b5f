// The cost of a lock: the time from RunLockScreen to the lock screen in front with the
// taskbar hidden, and the CPU an idle lock uses, as % of one core, for the loop that waits
// for input between passes and for the loop that does not wait; first, the keyboard hook's
// thread alone, idle, whose only work is to put its hook in anew every few seconds. Run on a desktop with a
// taskbar (the harness's virtual desktop); bench/lock_cpu.sh runs it there.
//
//     bench_lock_cpu [seconds [latency runs]] [--stat NAME PATH]... [--linux DIR]
//
// Each lock is idle for the given seconds (default 30) and is then unlocked by a click
// posted to "UnLock". --stat names a Linux process's /proc/<pid>/stat, seen through Wine's
// drive Z: (the wineserver, Xvfb), whose CPU over the same time is reported too. --linux
// names a directory (through drive Z:) where the idle time's start and end are announced
// ("wait-start", "wait-end", "nowait-start", "nowait-end"; see bench/proc_sync.h), for
// bench/run-all.sh to read every process of the session from /proc at those points.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/proc_sync.h"
#include "common/names.h"
#include "lock/key_guard.h"
#include "lock/lock_driver.h"
#include "lock/lock_screen.h"
#include "lock/lock_state.h"
#include "lock/padlock_picture.h"

namespace {

struct OtherProcess {
    std::string name;
    std::string statPath;
};

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return double(to.QuadPart - from.QuadPart) / double(frequency.QuadPart);
}

LARGE_INTEGER Now()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now;
}

// User plus kernel time of this process, in seconds.
double ProcessCpu()
{
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    const auto seconds = [](const FILETIME& t) {
        return double((ULONGLONG(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

// utime + stime of a Linux process, in seconds (clock ticks of 1/100 s); -1 if unreadable.
double LinuxProcessCpu(const std::string& statPath)
{
    HANDLE file = CreateFileA(statPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    char buffer[1024] = "";
    DWORD read = 0;
    ReadFile(file, buffer, sizeof buffer - 1, &read, nullptr);
    CloseHandle(file);
    buffer[read] = '\0';
    // The command name in parentheses may hold blanks: count the fields after it.
    const char* p = std::strrchr(buffer, ')');
    if (!p)
        return -1;
    std::vector<std::string> fields;
    std::string field;
    for (++p; *p; ++p) {
        if (*p == ' ') {
            if (!field.empty())
                fields.push_back(field);
            field.clear();
        } else {
            field += *p;
        }
    }
    // Fields 14 and 15 of the whole line are the 12th and 13th after the name.
    if (fields.size() < 13)
        return -1;
    return (std::atof(fields[11].c_str()) + std::atof(fields[12].c_str())) / 100.0;
}

struct LockRun {
    bool waitForInput = true;
    DWORD idleMs = 0;
    const std::vector<OtherProcess>* others = nullptr;
    // Where the idle time's start and end are announced to a script (see --linux); empty: none.
    const std::string* linuxDir = nullptr;
    // Results.
    LARGE_INTEGER started{};
    double latency = -1;
    double wall = 0;
    double cpu = 0;
    std::vector<double> otherCpu;
};

HWND Taskbar() { return FindWindowA("Shell_TrayWnd", nullptr); }

// Watches the lock from a second thread: the moment it is in front with the taskbar hidden,
// then the idle time, then the click on "UnLock".
DWORD WINAPI Watch(void* param)
{
    auto& run = *static_cast<LockRun*>(param);
    HWND lockWindow = nullptr;
    for (;;) {
        lockWindow = FindWindowA(names::kLockScreenClass, nullptr);
        HWND tray = Taskbar();
        if (lockWindow && GetForegroundWindow() == lockWindow && IsWindowVisible(lockWindow) &&
            !(tray && IsWindowVisible(tray)))
            break;
        Sleep(1);
    }
    run.latency = Seconds(run.started, Now());
    if (run.idleMs) {
        const std::string point = run.waitForInput ? "wait" : "nowait";
        std::string answer;
        if (!run.linuxDir->empty() && !bench::AskScript(*run.linuxDir, point + "-start", "bench_lock_cpu", answer))
            std::fprintf(stderr, "no answer from the script at %s-start\n", point.c_str());
        std::vector<double> othersBefore;
        for (const auto& other : *run.others)
            othersBefore.push_back(LinuxProcessCpu(other.statPath));
        const double cpuBefore = ProcessCpu();
        const LARGE_INTEGER from = Now();
        Sleep(run.idleMs);
        run.cpu = ProcessCpu() - cpuBefore;
        run.wall = Seconds(from, Now());
        for (std::size_t i = 0; i < run.others->size(); ++i) {
            const double after = LinuxProcessCpu((*run.others)[i].statPath);
            run.otherCpu.push_back(after < 0 || othersBefore[i] < 0 ? -1 : after - othersBefore[i]);
        }
        if (!run.linuxDir->empty() && !bench::AskScript(*run.linuxDir, point + "-end", "bench_lock_cpu", answer))
            std::fprintf(stderr, "no answer from the script at %s-end\n", point.c_str());
    }
    auto* form = dynamic_cast<lock::LockScreen*>(ui::Window::FromHandle(lockWindow));
    HWND unlock = form ? form->unlockButton->Handle() : nullptr;
    PostMessageA(lockWindow, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(unlock), BN_CLICKED),
                 reinterpret_cast<LPARAM>(unlock));
    return 0;
}

// What the configuration window feeds the lock, and its main timer's tick during a lock.
lock::LockState lockState;
void CALLBACK MainTimerTick(HWND, UINT, UINT_PTR, DWORD) { lockState.lastTickTime += 3.0 / 86400; }

void RunOne(LockRun& run)
{
    lock::LockLoopOptions loop;
    loop.waitForInput = run.waitForInput;
    const ui::Bitmap picture = lock::PadlockPicture();
    lock::LockRequest request;
    request.picture = &picture;
    request.profileName = "bench";
    request.scrollLines = {"This computer is locked.",
                           "",
                           "Only the right password unlocks it.",
                           "Every attempt is written to the access log.",
                           "",
                           "Vardex"};
    request.timeOut = 15;
    request.writeLog = [](const std::string&) {};
    run.started = Now();
    HANDLE watcher = CreateThread(nullptr, 0, Watch, &run, 0, nullptr);
    lock::RunLockScreen(request, lockState, loop);
    WaitForSingleObject(watcher, INFINITE);
    CloseHandle(watcher);
    // The desktop is back before the next lock.
    ui::App().PumpMessages();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    int seconds = 30;
    int latencyRuns = 9;
    std::vector<OtherProcess> others;
    std::string linuxDir;
    std::vector<int> numbers;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--stat" && i + 2 < argc) {
            others.push_back({argv[i + 1], argv[i + 2]});
            i += 2;
        } else if (std::string(argv[i]) == "--linux" && i + 1 < argc) {
            linuxDir = argv[++i];
        } else {
            numbers.push_back(std::atoi(argv[i]));
        }
    }
    if (numbers.size() > 0)
        seconds = std::max(1, numbers[0]);
    if (numbers.size() > 1)
        latencyRuns = std::max(1, numbers[1]);

    ui::App().SetTitle("Vardex");
    if (!Taskbar())
        std::printf("no taskbar on this desktop: the latency does not include hiding it\n");
    SetTimer(nullptr, 0, 3000, MainTimerTick);

    {
        const double cpuBefore = ProcessCpu();
        const LARGE_INTEGER from = Now();
        {
            const lock::KeyGuard guard;
            Sleep(DWORD(seconds) * 1000);
        }
        const double wall = Seconds(from, Now());
        const double cpu = ProcessCpu() - cpuBefore;
        const double renewals = wall * 1000 / lock::KeyGuard::kRenewMs;
        std::printf("key guard alone for %d s (hook renewed every %u ms): CPU %.3f %%, %.3f ms per renewal\n", seconds,
                    lock::KeyGuard::kRenewMs, 100 * cpu / wall, renewals > 0 ? 1000 * cpu / renewals : 0.0);
    }
    std::printf("idle lock for %d s per loop; latency: median of %d locks\n\n", seconds, latencyRuns);
    std::printf("%-26s %14s %14s", "loop", "latency ms", "CPU % (lock)");
    for (const auto& other : others)
        std::printf(" %14s", ("CPU % (" + other.name + ")").c_str());
    std::printf("\n");
    for (const bool wait : {true, false}) {
        std::vector<double> latencies;
        for (int i = 0; i < latencyRuns; ++i) {
            LockRun run;
            run.waitForInput = wait;
            run.others = &others;
            run.linuxDir = &linuxDir;
            RunOne(run);
            latencies.push_back(run.latency * 1000);
        }
        LockRun idle;
        idle.waitForInput = wait;
        idle.idleMs = DWORD(seconds) * 1000;
        idle.others = &others;
        idle.linuxDir = &linuxDir;
        RunOne(idle);

        char name[64];
        std::snprintf(name, sizeof name, "%s", wait ? "waits for a message" : "does not wait");
        std::printf("%-26s %14.1f %14.1f", name, Median(latencies), 100 * idle.cpu / idle.wall);
        for (const double cpu : idle.otherCpu)
            std::printf(" %14.1f", cpu < 0 ? -1.0 : 100 * cpu / idle.wall);
        std::printf("\n");
        std::fflush(stdout);
    }
    return 0;
}
