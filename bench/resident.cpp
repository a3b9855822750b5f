// The cost of vardex.exe while it waits in the notification area: its memory idle, after the
// first lock and after many, how long a lock request takes to put the lock screen in front
// and how long a lock leaves a taskbar up that another program shows. Run on a desktop with
// a taskbar (the harness's virtual desktop); bench/resident.sh and bench/run-all.sh run it.
//
//     bench_resident VARDEX_EXE [cycles] [--settings FILE] [--linux DIR] [--reshow N] [--hold SECONDS]
//                    [--hold-name NAME] [--unlocked SECONDS]
//
// vardex.exe is copied with a default settings file (no password: "UnLock" unlocks) into a
// temporary directory and started there, so nothing beside the given program changes. The
// cycles (default 100) alternate the hot key and a posted lock request; the first 20 of each
// are timed. --linux names a directory (Unix side, through drive Z:) where each measuring
// point is announced as NAME.ready and the Linux view of the process is awaited as NAME.linux
// ("VmRSS kB, private kB"), written by the script that knows the Wine process. Then, in one
// lock, the taskbar is shown N times (default 20, 0 for none) with SW_SHOW and in another N
// times with SW_SHOWNA, and the lock's re-hide timed.
// --hold keeps one more lock idle for SECONDS between the points "hold-start" and
// "hold-end", for the script to read the CPU time of the session's processes (--hold-name
// names the points otherwise). --unlocked leaves vardex.exe idle and unlocked for SECONDS
// right after its start, between the points "unlocked-start" and "unlocked-end".
#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/proc_sync.h"
#include "common/names.h"

namespace {

const char* const kMainClass = names::kFormClass;
const char* const kMainCaption = names::kWindowTitle;
const char* const kLockScreenClass = names::kLockScreenClass;
const char* const kLockMessageName = names::kLockMessage;
const char* const kInstanceMutexName = names::kInstanceMutex;
const char* const kLockMutexName = names::kLockMutex;
constexpr WPARAM kLockRequest = 1;
constexpr WORD kHotKeyCode = 0xC0;  // with Ctrl, as the default settings have it
constexpr int kTimedRuns = 20;
constexpr DWORD kIdleAfterStartMs = 5000;
// Generous for a cold Wine start on a busy machine; what takes longer has hung.
constexpr DWORD kWaitMs = 30000;

struct Failure {
    std::string what;
};

std::string WindowsPath(std::string path)
{
    if (!path.empty() && path[0] == '/') {
        std::replace(path.begin(), path.end(), '/', '\\');
        path = "Z:" + path;
    }
    return path;
}

std::string DirectoryOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

double NowMs()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return 1000.0 * double(now.QuadPart) / double(frequency.QuadPart);
}

template <typename Condition>
bool WaitFor(Condition condition, DWORD limitMs = kWaitMs)
{
    const ULONGLONG until = GetTickCount64() + limitMs;
    while (!condition()) {
        if (GetTickCount64() > until)
            return false;
        Sleep(1);
    }
    return true;
}

void Require(bool ok, const std::string& what)
{
    if (!ok)
        throw Failure{what};
}

// ---- The program's windows, seen from outside

std::string ClassOf(HWND w)
{
    char name[256] = "";
    GetClassNameA(w, name, sizeof name);
    return name;
}

// WM_GETTEXT with a time-out: a busy program must not hang the bench.
std::string TextOf(HWND w)
{
    char text[256] = "";
    DWORD_PTR copied = 0;
    SendMessageTimeoutA(w, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000, &copied);
    return text;
}

struct TopWindowSearch {
    DWORD process;
    const char* className;
    bool visibleOnly;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectTopWindow(HWND w, LPARAM param)
{
    auto& search = *reinterpret_cast<TopWindowSearch*>(param);
    DWORD process = 0;
    GetWindowThreadProcessId(w, &process);
    if (process == search.process && ClassOf(w) == search.className && (!search.visibleOnly || IsWindowVisible(w)))
        search.found.push_back(w);
    return TRUE;
}

std::vector<HWND> TopWindows(DWORD process, const char* className, bool visibleOnly)
{
    TopWindowSearch search{process, className, visibleOnly, {}};
    EnumWindows(CollectTopWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND MainWindow(DWORD process)
{
    for (HWND w : TopWindows(process, kMainClass, false))
        if (TextOf(w) == kMainCaption)
            return w;
    return nullptr;
}

HWND LockScreen(DWORD process)
{
    const std::vector<HWND> shown = TopWindows(process, kLockScreenClass, true);
    return shown.empty() ? nullptr : shown.front();
}

HWND Taskbar() { return FindWindowA("Shell_TrayWnd", nullptr); }

bool TaskbarShown()
{
    HWND taskbar = Taskbar();
    return taskbar && IsWindowVisible(taskbar);
}

bool MutexExists(const char* name)
{
    HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, name);
    if (!mutex)
        return false;
    CloseHandle(mutex);
    return true;
}

// Wine's taskbar gives each icon it shows a tooltip window of its own, owned by the taskbar.
BOOL CALLBACK CountTrayTip(HWND w, LPARAM param)
{
    if (GetWindow(w, GW_OWNER) == Taskbar() && ClassOf(w) == "tooltips_class32")
        ++*reinterpret_cast<int*>(param);
    return TRUE;
}

int TrayIcons()
{
    int count = 0;
    EnumWindows(CountTrayTip, reinterpret_cast<LPARAM>(&count));
    return count;
}

bool HotKeyTaken()
{
    if (!RegisterHotKey(nullptr, 1, MOD_CONTROL, kHotKeyCode))
        return true;
    UnregisterHotKey(nullptr, 1);
    return false;
}

// ---- Input

void SendKey(WORD key, bool up)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(key, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &input, sizeof input);
}

void PressHotKey()
{
    SendKey(VK_CONTROL, false);
    SendKey(kHotKeyCode, false);
    SendKey(kHotKeyCode, true);
    SendKey(VK_CONTROL, true);
}

// ---- Memory

struct Memory {
    double privateMb = -1;
    double workingSetMb = -1;
    DWORD gdiObjects = 0;
    DWORD userObjects = 0;
    DWORD handles = 0;
    double linuxRssMb = -1;
    double linuxPrivateMb = -1;
};

Memory WindowsMemory(HANDLE process)
{
    Memory m;
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    if (GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters)) {
        m.privateMb = double(counters.PrivateUsage) / (1024 * 1024);
        m.workingSetMb = double(counters.WorkingSetSize) / (1024 * 1024);
    }
    m.gdiObjects = GetGuiResources(process, GR_GDIOBJECTS);
    m.userObjects = GetGuiResources(process, GR_USEROBJECTS);
    GetProcessHandleCount(process, &m.handles);
    return m;
}

// Announces the measuring point to the script and waits for its reading of /proc.
void LinuxMemory(const std::string& dir, const std::string& point, const std::string& tag, Memory& m)
{
    if (dir.empty())
        return;
    std::string text;
    if (!bench::AskScript(dir, point, tag, text)) {
        std::fprintf(stderr, "no Linux reading for '%s'\n", point.c_str());
        return;
    }
    double rssKb = -1, privateKb = -1;
    if (std::sscanf(text.c_str(), "%lf %lf", &rssKb, &privateKb) == 2) {
        m.linuxRssMb = rssKb / 1024;
        m.linuxPrivateMb = privateKb / 1024;
    }
}

// ---- The run

struct Started {
    PROCESS_INFORMATION info{};
    std::string dir;
};

std::string MakeTempDir(std::string& tag)
{
    char base[MAX_PATH] = "";
    GetTempPathA(sizeof base, base);
    char name[64];
    std::snprintf(name, sizeof name, "vardex-resident-%lu-%llu", GetCurrentProcessId(),
                  static_cast<unsigned long long>(GetTickCount64()));
    tag = name;
    const std::string dir = std::string(base) + name;
    Require(CreateDirectoryA(dir.c_str(), nullptr), "cannot make " + dir);
    return dir;
}

void RemoveTempDir(const std::string& dir)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((dir + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = found.cFileName;
            if (name != "." && name != "..")
                DeleteFileA((dir + "\\" + name).c_str());
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    RemoveDirectoryA(dir.c_str());
}

void Copy(const std::string& from, const std::string& to)
{
    if (!CopyFileA(from.c_str(), to.c_str(), FALSE))
        throw Failure{"cannot copy " + from + " (error " + std::to_string(GetLastError()) + ")"};
}

enum class Request { HotKey, Posted };

struct Timings {
    std::vector<double> lock;
    std::vector<double> unlock;
};

class Bench {
public:
    Bench(const std::string& program, const std::string& settings, const std::string& linuxDir)
        : program_(program), settings_(settings), linuxDir_(linuxDir)
    {
    }

    ~Bench()
    {
        if (run_.info.hProcess) {
            TerminateProcess(run_.info.hProcess, 0);
            WaitForSingleObject(run_.info.hProcess, kWaitMs);
            CloseHandle(run_.info.hProcess);
            CloseHandle(run_.info.hThread);
        }
        // A lock cut short leaves the taskbar hidden.
        if (taskbarWasShown_ && !TaskbarShown())
            ShowWindow(Taskbar(), SW_SHOWNA);
        if (!run_.dir.empty())
            RemoveTempDir(run_.dir);
    }

    void Start()
    {
        Require(!MutexExists(kInstanceMutexName) && !HotKeyTaken(), "another vardex runs on this desktop");
        taskbarWasShown_ = TaskbarShown();
        Require(taskbarWasShown_, "no taskbar on this desktop (run on the harness's virtual desktop)");
        run_.dir = MakeTempDir(tag_);
        const std::string exe = run_.dir + "\\vardex.exe";
        Copy(program_, exe);
        Copy(settings_, run_.dir + "\\Vardex.dat");
        const std::string sound = DirectoryOf(program_) + "\\alarm.wav";
        if (GetFileAttributesA(sound.c_str()) != INVALID_FILE_ATTRIBUTES)
            Copy(sound, run_.dir + "\\alarm.wav");

        const int traysBefore = TrayIcons();
        std::string commandLine = "\"" + exe + "\"";
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        Require(CreateProcessA(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, run_.dir.c_str(),
                               &startup, &run_.info),
                "cannot start " + exe);
        const ULONGLONG started = GetTickCount64();
        Require(WaitFor([&] { return (main_ = MainWindow(run_.info.dwProcessId)) != nullptr; }),
                "vardex.exe showed no main window");
        Require(WaitFor([] { return HotKeyTaken(); }), "vardex.exe did not register its hot key");
        const ULONGLONG idleFrom = started + kIdleAfterStartMs;
        if (GetTickCount64() < idleFrom)
            Sleep(DWORD(idleFrom - GetTickCount64()));
        Require(!IsWindowVisible(main_), "the main window is shown: the settings are not the defaults");
        trayIconUp_ = TrayIcons() > traysBefore;
    }

    Memory Measure(const std::string& point)
    {
        Memory m = WindowsMemory(run_.info.hProcess);
        LinuxMemory(linuxDir_, point, tag_, m);
        return m;
    }

    // One lock: the request, the lock screen in front with the taskbar hidden, the click on
    // "UnLock", the desktop back.
    void Cycle(Request request, Timings& timings, bool timed)
    {
        const double asked = NowMs();
        const HWND screen = Lock(request);
        const double locked = NowMs();
        const double clicked = Unlock(screen);
        const double unlocked = NowMs();
        if (timed) {
            timings.lock.push_back(locked - asked);
            timings.unlock.push_back(unlocked - clicked);
        }
        // The program back in its loop before the next request.
        Sleep(50);
    }

    // During one lock another process (this one) shows the taskbar again, as a program could,
    // with SW_SHOW (which activates it) or SW_SHOWNA (which does not): the time until the
    // lock has hidden it and until the lock screen is in front again.
    void Reshow(int runs, int showCommand, Timings& timings, int& seen)
    {
        const HWND screen = Lock(Request::Posted);
        for (int i = 0; i < runs; ++i) {
            // Spread over the lock's wait between passes.
            Sleep(200 + 7 * DWORD(i));
            const double shown = NowMs();
            ShowWindow(Taskbar(), showCommand);
            if (TaskbarShown())
                ++seen;
            Require(WaitFor([] { return !TaskbarShown(); }), "the lock left the shown taskbar up");
            timings.lock.push_back(NowMs() - shown);
            Require(WaitFor([&] { return GetForegroundWindow() == screen; }),
                    "the lock screen did not come back in front");
            timings.unlock.push_back(NowMs() - shown);
        }
        Unlock(screen);
        Sleep(50);
    }

    // One lock left idle while the script reads the CPU time of every process from /proc,
    // at the points "hold-start" and "hold-end".
    void HoldIdle(int seconds, const std::string& name)
    {
        const HWND screen = Lock(Request::Posted);
        // Past the lock's start-up work.
        Sleep(2000);
        IdleBetween(name, seconds);
        Unlock(screen);
    }

    // Nothing done for the time, between the points NAME-start and NAME-end.
    void IdleBetween(const std::string& name, int seconds)
    {
        std::string answer;
        Require(bench::AskScript(linuxDir_, name + "-start", tag_, answer),
                "no answer from the script at " + name + "-start");
        Sleep(DWORD(seconds) * 1000);
        Require(bench::AskScript(linuxDir_, name + "-end", tag_, answer),
                "no answer from the script at " + name + "-end");
    }


    bool TrayIconUp() const { return trayIconUp_; }

private:
    // The request, then the lock screen in front with the taskbar hidden.
    HWND Lock(Request request)
    {
        const DWORD process = run_.info.dwProcessId;
        HWND screen = nullptr;
        if (request == Request::HotKey)
            PressHotKey();
        else
            PostMessageA(main_, RegisterWindowMessageA(kLockMessageName), kLockRequest, 0);
        Require(WaitFor([&] {
                    screen = LockScreen(process);
                    return screen && GetForegroundWindow() == screen && !TaskbarShown();
                }),
                request == Request::HotKey ? "the hot key brought no lock screen"
                                           : "the posted request brought no lock screen");
        return screen;
    }

    // The click on "UnLock", then the desktop back; returns when it clicked.
    double Unlock(HWND screen)
    {
        HWND unlock = nullptr;
        for (HWND c = GetWindow(screen, GW_CHILD); c && !unlock; c = GetWindow(c, GW_HWNDNEXT))
            if (lstrcmpiA(ClassOf(c).c_str(), "Button") == 0 && TextOf(c) == "UnLock")
                unlock = c;
        Require(unlock != nullptr, "the lock screen has no UnLock button");
        const double clicked = NowMs();
        PostMessageA(unlock, BM_CLICK, 0, 0);
        const DWORD process = run_.info.dwProcessId;
        Require(WaitFor([&] { return !LockScreen(process) && TaskbarShown() && !MutexExists(kLockMutexName); }),
                "UnLock did not end the lock (is a password set?)");
        return clicked;
    }

    std::string program_;
    std::string settings_;
    std::string linuxDir_;
    std::string tag_;
    Started run_;
    HWND main_ = nullptr;
    bool taskbarWasShown_ = false;
    bool trayIconUp_ = false;
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Worst(const std::vector<double>& values) { return *std::max_element(values.begin(), values.end()); }

std::string Mb(double value)
{
    if (value < 0)
        return "n/a";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

void PrintMemory(const Memory& idle, const Memory& first, const Memory& after, int cycles)
{
    std::printf("| Memory of vardex.exe | idle, 5 s after start | after 1 lock | after %d locks |\n", cycles);
    std::printf("|---|---|---|---|\n");
    const auto row = [&](const char* what, const auto& value) {
        std::printf("| %s | %s | %s | %s |\n", what, value(idle).c_str(), value(first).c_str(), value(after).c_str());
    };
    row("PrivateUsage, MB (GetProcessMemoryInfo)", [](const Memory& m) { return Mb(m.privateMb); });
    row("WorkingSetSize, MB (GetProcessMemoryInfo)", [](const Memory& m) { return Mb(m.workingSetMb); });
    row("VmRSS, MB (Linux /proc/PID/status)", [](const Memory& m) { return Mb(m.linuxRssMb); });
    row("Private_Clean + Private_Dirty, MB (Linux smaps_rollup)", [](const Memory& m) { return Mb(m.linuxPrivateMb); });
    row("GDI / USER objects (GetGuiResources)",
        [](const Memory& m) { return std::to_string(m.gdiObjects) + " / " + std::to_string(m.userObjects); });
    row("handles (GetProcessHandleCount)", [](const Memory& m) { return std::to_string(m.handles); });
}

// A re-show's timings: how it was shown, and in how many runs the bench saw it shown at all
// before the lock hid it.
struct Reshown {
    const char* how;
    Timings timings;
    int seen = 0;
};

void PrintTimings(const Timings& hotKey, const Timings& posted, const std::vector<Reshown>& reshows)
{
    std::printf("| Request | runs | median ms | worst ms |\n");
    std::printf("|---|---|---|---|\n");
    const auto row = [](const char* what, const std::vector<double>& values) {
        if (!values.empty())
            std::printf("| %s | %zu | %.1f | %.1f |\n", what, values.size(), Median(values), Worst(values));
    };
    row("hot key Ctrl+` (SendInput) to lock screen in front, taskbar hidden", hotKey.lock);
    row("posted LockMessage 1 to lock screen in front, taskbar hidden", posted.lock);
    std::vector<double> unlocks = hotKey.unlock;
    unlocks.insert(unlocks.end(), posted.unlock.begin(), posted.unlock.end());
    row("UnLock clicked (BM_CLICK) to lock screen gone, taskbar back", unlocks);
    for (const Reshown& r : reshows) {
        if (r.timings.lock.empty())
            continue;
        const std::string how = std::string("taskbar shown by another process (ShowWindow ") + r.how + ")";
        const std::string seen =
            " (seen shown after " + std::to_string(r.seen) + " of " + std::to_string(r.timings.lock.size()) + ")";
        row((how + " to hidden again" + seen).c_str(), r.timings.lock);
        row((how + " to lock screen in front again").c_str(), r.timings.unlock);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::string program;
    std::string settings = WindowsPath(VARDEX_DEFAULT_SETTINGS);
    std::string linuxDir;
    int cycles = 100;
    int reshows = kTimedRuns;
    int holdSeconds = 0;
    std::string holdName = "hold";
    int unlockedSeconds = 0;
    int numbers = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--settings" && i + 1 < argc)
            settings = WindowsPath(argv[++i]);
        else if (arg == "--linux" && i + 1 < argc)
            linuxDir = WindowsPath(argv[++i]);
        else if (arg == "--reshow" && i + 1 < argc)
            reshows = std::max(0, std::atoi(argv[++i]));
        else if (arg == "--hold" && i + 1 < argc)
            holdSeconds = std::max(0, std::atoi(argv[++i]));
        else if (arg == "--hold-name" && i + 1 < argc)
            holdName = argv[++i];
        else if (arg == "--unlocked" && i + 1 < argc)
            unlockedSeconds = std::max(0, std::atoi(argv[++i]));
        else if (numbers++ == 0)
            program = WindowsPath(arg);
        else
            cycles = std::max(1, std::atoi(arg.c_str()));
    }
    if (program.empty()) {
        std::fprintf(stderr, "usage: bench_resident VARDEX_EXE [cycles] [--settings FILE] [--linux DIR] [--reshow N] "
                             "[--hold SECONDS] "
                             "[--hold-name NAME] [--unlocked SECONDS]\n");
        return 2;
    }

    try {
        Bench bench(program, settings, linuxDir);
        bench.Start();
        const Memory idle = bench.Measure("idle");
        if (unlockedSeconds > 0) {
            Require(!linuxDir.empty(), "--unlocked needs --linux");
            bench.IdleBetween("unlocked", unlockedSeconds);
        }

        // The first lock makes what every later one reuses; what grows after it is kept per lock.
        Timings hotKey, posted;
        Memory first;
        for (int i = 0; i < cycles; ++i) {
            const Request request = i % 2 ? Request::Posted : Request::HotKey;
            bench.Cycle(request, request == Request::HotKey ? hotKey : posted, i / 2 < kTimedRuns);
            if (i == 0) {
                // What the unlock frees lazily is gone by then.
                Sleep(2000);
                first = bench.Measure("first");
            }
        }
        Sleep(2000);
        const Memory after = bench.Measure("after");

        std::vector<Reshown> reshown{{"SW_SHOW", {}, 0}, {"SW_SHOWNA", {}, 0}};
        if (reshows > 0) {
            bench.Reshow(reshows, SW_SHOW, reshown[0].timings, reshown[0].seen);
            bench.Reshow(reshows, SW_SHOWNA, reshown[1].timings, reshown[1].seen);
        }
        if (holdSeconds > 0) {
            Require(!linuxDir.empty(), "--hold needs --linux");
            bench.HoldIdle(holdSeconds, holdName);
        }

        if (!bench.TrayIconUp())
            std::printf("note: no tray icon of vardex.exe was seen on the taskbar\n");
        std::printf("\n");
        PrintMemory(idle, first, after, cycles);
        std::printf("\n");
        PrintTimings(hotKey, posted, reshown);
        std::fflush(stdout);
    } catch (const Failure& failure) {
        std::fflush(stdout);
        std::fprintf(stderr, "bench_resident: %s\n", failure.what.c_str());
        return 1;
    }
    return 0;
}
