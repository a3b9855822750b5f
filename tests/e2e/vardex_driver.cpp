/*
 * Drives another process's windows and Windows service from a test. Window lookups walk top-level
 * windows or direct children and match them by class, style or text, and the text is fetched with
 * timed messages. Input goes out either as simulated keystrokes or as messages posted to a
 * control, so it returns before the target has acted and the caller has to poll with WaitFor.
 * RegisteredService keeps its manager and service handles from Start until Remove, and the calls
 * between them use the service handle.
 */
#include "tests/e2e/vardex_driver.h"
#include "common/names.h"

#include <commctrl.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/text.h"
#include "platform/win32/registry_win32.h"
#include "store/convert.h"
#include "store/identity.h"
#include "store/password_store.h"
#include "tests/e2e/remote_memory.h"

namespace e2e {

// Only a path that begins with '/' changes: "/build/vardex.exe" becomes "Z:\build\vardex.exe". An
// empty path or one with a drive letter comes back as it was.
std::string WindowsPath(std::string path)
{
    if (!path.empty() && path[0] == '/') {
        std::replace(path.begin(), path.end(), '/', '\\');
        path = "Z:" + path;
    }
    return path;
}

void PumpMessages()
{
    MSG m;
    // PeekMessage returns at once when the queue is empty, so WaitFor can call this between polls
    // without blocking.
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

std::string ClassOf(HWND w)
{
    char name[256] = {};
    GetClassNameA(w, name, sizeof name);
    return name;
}

std::string TextOf(HWND w)
{
    const LRESULT length = SendWithTimeout(w, WM_GETTEXTLENGTH, 0, 0);
    // One character more than the length, for the terminator that WM_GETTEXT writes.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    const LRESULT copied = SendWithTimeout(w, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]));
    // The text can change between the two messages, so the smaller count wins; this also cuts off
    // the terminator.
    text.resize(static_cast<std::size_t>(std::min<LRESULT>(copied, length)));
    return text;
}

std::wstring WideTextOf(HWND w)
{
    DWORD_PTR length = 0;
    // The timeout keeps a hung target from blocking the test for good.
    SendMessageTimeoutW(w, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length);
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(w, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]), SMTO_ABORTIFHUNG, 5000,
                        &copied);
    text.resize(std::min<DWORD_PTR>(copied, length));
    return text;
}

std::vector<HWND> Children(HWND parent)
{
    std::vector<HWND> children;
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        children.push_back(c);
    return children;
}

// Window class names ignore case, so "Edit" also matches "EDIT".
bool IsClass(HWND w, const char* name) { return lstrcmpiA(ClassOf(w).c_str(), name) == 0; }

// Returns the first direct child that fits. Every bit of withStyle must be set; 0 accepts any
// style.
HWND ChildOfClass(HWND parent, const char* className, LONG withStyle)
{
    for (HWND c : Children(parent))
        if (IsClass(c, className) && (GetWindowLongA(c, GWL_STYLE) & withStyle) == withStyle)
            return c;
    return nullptr;
}

HWND ChildWithText(HWND parent, const char* className, const std::string& text)
{
    for (HWND c : Children(parent))
        if (IsClass(c, className) && TextOf(c) == text)
            return c;
    return nullptr;
}

HWND ShownWindow(DWORD process, const char* className, const char* caption)
{
    for (HWND w : TopWindowsOf(process, true))
        if (IsClass(w, className) && (!caption || TextOf(w) == caption))
            return w;
    return nullptr;
}

// Opens the mutex and never creates it, or the probe would make its own answer true. The handle is
// closed at once because an open one would keep the mutex alive after its owner let go, and
// WaitUnlocked would not see it vanish.
bool MutexExists(const char* name)
{
    HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, name);
    if (!mutex)
        return false;
    CloseHandle(mutex);
    return true;
}

// Registration fails while the combination is taken, so trying it is the test. A successful try is
// undone at once to leave the key for the program.
bool HotKeyFree(UINT modifiers, UINT key)
{
    if (!RegisterHotKey(nullptr, 1, modifiers, key))
        return false;
    UnregisterHotKey(nullptr, 1);
    return true;
}

std::vector<HWND> LockScreensOf(DWORD process)
{
    std::vector<HWND> screens;
    for (HWND w : TopWindowsOf(process))
        if (IsClass(w, kLockScreenClass))
            screens.push_back(w);
    return screens;
}

bool CoversScreen(HWND w)
{
    // Starts as zeros, so if GetWindowRect fails the right and bottom checks give false.
    RECT r{};
    GetWindowRect(w, &r);
    return r.left <= 0 && r.top <= 0 && r.right >= GetSystemMetrics(SM_CXSCREEN) &&
           r.bottom >= GetSystemMetrics(SM_CYSCREEN);
}

// ---- Input as the user gives it

void PressKey(WORD key)
{
    SendKey(key, false);
    SendKey(key, true);
}

void PressHotKey()
{
    SendKey(VK_CONTROL, false);
    PressKey(kHotKeyCode);
    SendKey(VK_CONTROL, true);
}

void Type(HWND edit, const std::string& text)
{
    // The unsigned type keeps a byte such as 0xE9 from being sign-extended to 0xFFFFFFE9 in the
    // message parameter.
    for (unsigned char c : text)
        PostMessageA(edit, WM_CHAR, c, 1);
}

// Posted, because a sent click would not return until the button's handler did, for instance while
// a modal box is open.
void Click(HWND button) { PostMessageA(button, BM_CLICK, 0, 0); }

void ClickAt(HWND control, POINT at)
{
    const LPARAM where = MAKELPARAM(at.x, at.y);
    PostMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, where);
    PostMessageA(control, WM_LBUTTONUP, 0, where);
}

void ClickTab(HWND main, int index)
{
    HWND tabs = ChildOfClass(main, WC_TABCONTROLA);
    ASSERT_NE(tabs, nullptr);
    const RECT r = TabItemRect(tabs, index);
    ASSERT_LT(r.left, r.right);
    // A tab from 10 to 70 across and 2 to 22 down is clicked at (40, 12).
    ClickAt(tabs, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

// ---- Message boxes, files, time

std::string PanelText(HWND statusBar, int panel)
{
    std::string text = StatusPanelText(statusBar, panel);
    text.erase(std::remove(text.begin(), text.end(), '\t'), text.end());
    return text;
}

std::string BoxText(HWND box)
{
    for (HWND c : Children(box))
        if (IsClass(c, "Static") && (GetWindowLongA(c, GWL_STYLE) & SS_TYPEMASK) != SS_ICON && !TextOf(c).empty())
            return TextOf(c);
    return "";
}

// Only "\r\n" separates lines. "a\r\n\r\nb" gives "a", "" and "b", while a final "\r\n" adds no
// empty line.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2)
        lines.push_back(text.substr(start, at - start));
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void EmptyFolder(const std::string& folder)
{
    WIN32_FIND_DATAA found{};
    // The pattern is plain concatenation: without its trailing separator, "C:\t" would become
    // "C:\t*" and match the folder's neighbours.
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            // DeleteFile refuses read-only files, so the attributes are reset first.
            SetFileAttributesA((folder + found.cFileName).c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileA((folder + found.cFileName).c_str());
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

DWORD RunningVardex()
{
    HWND window = FindWindowA(kFormClass, kTitle);
    DWORD process = 0;
    if (window)
        GetWindowThreadProcessId(window, &process);
    return process;
}

void Kill(DWORD process)
{
    if (HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, process)) {
        TerminateProcess(h, 9);
        // TerminateProcess only begins the ending; the wait, which needs SYNCHRONIZE, lets the
        // caller count on the process being gone.
        WaitForSingleObject(h, kWaitMs);
        CloseHandle(h);
    }
}

// A failed step leaves the handles opened so far in the members, for Remove to close.
testing::AssertionResult RegisteredService::Start(const std::string& program)
{
    manager_ = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!manager_)
        return testing::AssertionFailure() << "OpenSCManager: error " << GetLastError();
    // Quoted so that a path with spaces is read as one program name.
    const std::string binary = "\"" + program + "\"";
    service_ = CreateServiceA(manager_, names::kServiceName, "Vardex", SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                              SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, binary.c_str(), nullptr, nullptr, nullptr,
                              nullptr, nullptr);
    if (!service_)
        return testing::AssertionFailure() << "CreateService: error " << GetLastError();
    if (!StartServiceA(service_, 0, nullptr))
        return testing::AssertionFailure() << "StartService: error " << GetLastError();
    return testing::AssertionSuccess();
}

testing::AssertionResult RegisteredService::StartAgain()
{
    if (!service_)
        return testing::AssertionFailure() << "not registered";
    SERVICE_STATUS status{};
    // The manager refuses to start a service it still counts as running. If this wait runs out,
    // StartService reports the error.
    WaitFor([&] { return QueryServiceStatus(service_, &status) && status.dwCurrentState == SERVICE_STOPPED; });
    if (!StartServiceA(service_, 0, nullptr))
        return testing::AssertionFailure() << "StartService: error " << GetLastError();
    return testing::AssertionSuccess();
}

DWORD RegisteredService::ProcessId() const
{
    SERVICE_STATUS_PROCESS status{};
    DWORD size = 0;
    if (!service_ ||
        !QueryServiceStatusEx(service_, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status), sizeof status, &size))
        return 0;
    // Pending states give 0 too, so a caller can poll until the service is fully up.
    return status.dwCurrentState == SERVICE_RUNNING ? status.dwProcessId : 0;
}

RegisteredService::StopTimes RegisteredService::Stop()
{
    StopTimes times;
    SERVICE_STATUS status{};
    const ULONGLONG asked = GetTickCount64();
    if (!service_ || !ControlService(service_, SERVICE_CONTROL_STOP, &status))
        return times;
    // Taken before the polling below overwrites status.
    times.waitHintMs = status.dwWaitHint;
    if (WaitFor([&] { return QueryServiceStatus(service_, &status) && status.dwCurrentState == SERVICE_STOPPED; },
                3 * std::max<DWORD>(times.waitHintMs, 1000)))
        times.stoppedAfterMs = static_cast<long long>(GetTickCount64() - asked);
    return times;
}

int ThreadsOf(DWORD process)
{
    // A thread snapshot covers the whole system whatever process is named, hence the owner check
    // in the loop.
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return -1;
    THREADENTRY32 entry{};
    // Thread32First fails unless the size is set.
    entry.dwSize = sizeof entry;
    int count = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        count += entry.th32OwnerProcessID == process;
    CloseHandle(snapshot);
    return count;
}

void RegisteredService::Remove()
{
    if (service_) {
        SERVICE_STATUS status{};
        ControlService(service_, SERVICE_CONTROL_STOP, &status);
        // DeleteService only marks a running service, and the name stays taken until it has
        // stopped and its handles are closed; a later Start would then fail to create it.
        WaitFor([&] { return QueryServiceStatus(service_, &status) && status.dwCurrentState == SERVICE_STOPPED; });
        DeleteService(service_);
        CloseServiceHandle(service_);
        // Cleared so that the destructor's Remove does nothing after an explicit one.
        service_ = nullptr;
    }
    if (manager_) {
        CloseServiceHandle(manager_);
        manager_ = nullptr;
    }
}

// The local time as a fraction of a day, to the second: 18:00:00 gives 0.75.
double LocalNow()
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    return (t.wHour * 3600 + t.wMinute * 60 + t.wSecond) / 86400.0;
}

// Rounding down also wraps times before midnight: -0.25 becomes 0.75, and 1.25 becomes 0.25.
double TimeOfDay(double t) { return t - std::floor(t); }

}  // namespace e2e
