// Which WinEvents an out-of-context hook receives from another program here: this program
// hooks every event, starts a copy of itself that creates a window, shows it, moves it,
// raises it, gives it the foreground and hides it, and counts what came by event.
//
//     bench_win_events            (the copy runs as: bench_win_events --act)
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

// Needs no lock: an out-of-context hook calls back on the thread that set it, while that thread
// handles messages, so Event and main share one thread.
std::map<DWORD, int> seen;
DWORD actor = 0;

// Counts an event only when it concerns a window itself, not its caret, menu or other parts, and
// that window belongs to the started copy. process stays 0 for a null window or one already gone
// at delivery, and such an event is not counted.
void CALLBACK Event(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG, DWORD, DWORD)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (object == OBJID_WINDOW && process == actor && actor != 0)
        ++seen[event];
}

// Handles messages for about ms milliseconds. The hooking program gets its events only in here;
// the copy keeps its window responsive with it. The 20 ms wait lets the deadline be checked when
// no message comes.
void Pump(DWORD ms)
{
    const ULONGLONG until = GetTickCount64() + ms;
    while (GetTickCount64() < until) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
    }
}

int Act()
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "BenchEventActor";
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(0, wc.lpszClassName, "actor", WS_OVERLAPPEDWINDOW, 10, 10, 200, 100, nullptr, nullptr,
                             wc.hInstance, nullptr);
    Pump(300);
    ShowWindow(w, SW_SHOWNOACTIVATE);
    Pump(300);
    SetWindowPos(w, nullptr, 50, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    Pump(300);
    SetWindowPos(w, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    Pump(300);
    // Windows may refuse the foreground to a background process, so a count of 0 for it need not
    // mean the hook missed an event.
    SetForegroundWindow(w);
    Pump(300);
    ShowWindow(w, SW_HIDE);
    Pump(300);
    DestroyWindow(w);
    Pump(300);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--act") == 0)
        return Act();
    // Process 0 and thread 0 take in the whole desktop, hence the filter in Event. The hook is set
    // before the copy starts so that the window's creation is not missed.
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_MIN, EVENT_MAX, nullptr, Event, 0, 0, WINEVENT_OUTOFCONTEXT);
    if (!hook) {
        std::printf("SetWinEventHook failed: %lu\n", GetLastError());
        return 1;
    }
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string command = std::string("\"") + self + "\" --act";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return 1;
    // Set before the first Pump, so events already waiting from the copy are still counted.
    actor = pi.dwProcessId;
    // The wait has no time-out of its own, because blocking here would hold up the delivery of
    // events.
    while (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT)
        Pump(50);
    // Events still on their way when the copy ended are taken in before the hook goes.
    Pump(500);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    UnhookWinEvent(hook);
    const struct {
        DWORD event;
        const char* name;
    } known[] = {{EVENT_OBJECT_CREATE, "EVENT_OBJECT_CREATE"},
                 {EVENT_OBJECT_DESTROY, "EVENT_OBJECT_DESTROY"},
                 {EVENT_OBJECT_SHOW, "EVENT_OBJECT_SHOW"},
                 {EVENT_OBJECT_HIDE, "EVENT_OBJECT_HIDE"},
                 {EVENT_OBJECT_REORDER, "EVENT_OBJECT_REORDER"},
                 {EVENT_OBJECT_LOCATIONCHANGE, "EVENT_OBJECT_LOCATIONCHANGE"},
                 {EVENT_SYSTEM_FOREGROUND, "EVENT_SYSTEM_FOREGROUND"}};
    for (const auto& k : known)
        std::printf("%-28s %d\n", k.name, seen.count(k.event) ? seen[k.event] : 0);
    // What the table does not name follows by number, in rising order as the map keeps it, so
    // 0x800c comes before 0x800e.
    for (const auto& [event, count] : seen) {
        bool listed = false;
        for (const auto& k : known)
            listed = listed || k.event == event;
        if (!listed)
            std::printf("event 0x%04lx                  %d\n", event, count);
    }
    return 0;
}
