// vardex.exe started from outside, each test in a directory of its own with its own settings
// file, and driven as Windows and a user drive it: second copies, the "Show" request, the tray
// icon's messages, the hot key, the lock screen, the main window's menu, toolbar and status
// bar, the access log and the ways a run ends. Runs that may end in a forced shutdown use
// vardex_e2e, whose shutdown only writes a line beside it.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "platform/text.h"
#include "platform/win32/registry_win32.h"
#include "store/convert.h"
#include "store/dstorage.h"
#include "store/identity.h"
#include "store/password_store.h"
#include "tests/e2e/remote_memory.h"
#include "tests/support/temp_dir.h"

namespace {

// Long enough for a cold Wine start; what takes longer has hung.
constexpr DWORD kWaitMs = 20000;
const char kFormClass[] = "VardexForm";
const char kTitle[] = "Vardex";
const char kLockScreenClass[] = "TVardexForm";
const char kMenuClass[] = "#32768";
const char kBoxClass[] = "#32770";
constexpr WORD kHotKeyCode = 0xC0;  // with Ctrl: the default hot key
// Few iterations: the hash is checked as it is stored, and the runs stay quick.
constexpr unsigned kTestIterations = 1000;
constexpr double kHour = 1.0 / 24;

// The build gives a Unix path; Wine shows the root as drive Z:.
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
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

// Polls until the condition holds; false when the limit passed first. The test's own windows
// are served meanwhile.
template <typename Condition>
bool WaitFor(Condition condition, DWORD limitMs = kWaitMs)
{
    const ULONGLONG until = GetTickCount64() + limitMs;
    for (;;) {
        PumpMessages();
        if (condition())
            return true;
        if (GetTickCount64() > until)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

std::string ClassOf(HWND w)
{
    char name[256] = {};
    GetClassNameA(w, name, sizeof name);
    return name;
}

// WM_GETTEXT reaches a control of another process, where GetWindowText may not.
std::string TextOf(HWND w)
{
    const LRESULT length = SendWithTimeout(w, WM_GETTEXTLENGTH, 0, 0);
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    const LRESULT copied = SendWithTimeout(w, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]));
    text.resize(static_cast<std::size_t>(std::min<LRESULT>(copied, length)));
    return text;
}

std::vector<HWND> Children(HWND parent)
{
    std::vector<HWND> children;
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        children.push_back(c);
    return children;
}

bool IsClass(HWND w, const char* name) { return lstrcmpiA(ClassOf(w).c_str(), name) == 0; }

HWND ChildOfClass(HWND parent, const char* className, LONG withStyle = 0)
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

struct Search {
    DWORD process;
    std::vector<HWND> found;
};

BOOL CALLBACK Collect(HWND w, LPARAM lp)
{
    auto* search = reinterpret_cast<Search*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid == search->process)
        search->found.push_back(w);
    return TRUE;
}

std::vector<HWND> TopWindowsOf(DWORD process)
{
    Search search{process, {}};
    EnumWindows(Collect, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A shown top-level window of the process with this class and, if given, this caption.
HWND ShownWindow(DWORD process, const char* className, const char* caption = nullptr)
{
    for (HWND w : TopWindowsOf(process))
        if (IsWindowVisible(w) && IsClass(w, className) && (!caption || TextOf(w) == caption))
            return w;
    return nullptr;
}

bool MutexExists(const char* name)
{
    HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, name);
    if (!mutex)
        return false;
    CloseHandle(mutex);
    return true;
}

bool HotKeyFree(UINT modifiers, UINT key)
{
    if (!RegisterHotKey(nullptr, 1, modifiers, key))
        return false;
    UnregisterHotKey(nullptr, 1);
    return true;
}

// ---- Input as the user gives it

void SendKey(WORD key, bool up)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(key, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &input, sizeof input);
}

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
    for (unsigned char c : text)
        PostMessageA(edit, WM_CHAR, c, 1);
}

void Click(HWND button) { PostMessageA(button, BM_CLICK, 0, 0); }

void ClickAt(HWND control, POINT at)
{
    const LPARAM where = MAKELPARAM(at.x, at.y);
    PostMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, where);
    PostMessageA(control, WM_LBUTTONUP, 0, where);
}

// ---- Message boxes and menus of the other process

// The static text of a message box, the icon left out.
std::string BoxText(HWND box)
{
    for (HWND c : Children(box))
        if (IsClass(c, "Static") && (GetWindowLongA(c, GWL_STYLE) & SS_TYPEMASK) != SS_ICON && !TextOf(c).empty())
            return TextOf(c);
    return "";
}

// Menus of another process cannot be read under Wine (their items live in the owner's
// memory), so menu choices are made with the keyboard as a user makes them, and what an item
// says is judged by what it does.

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

double LocalNow()
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    return (t.wHour * 3600 + t.wMinute * 60 + t.wSecond) / 86400.0;
}

double TimeOfDay(double t) { return t - std::floor(t); }

// ---- One run of vardex.exe in a directory of its own

struct Started {
    HANDLE process = nullptr;
    DWORD id = 0;
};

class VardexTest : public testing::Test {
protected:
    void SetUp() override
    {
        const platform::RegistryFactory registry = platform::NewSystemRegistry;
        profile_ = store::ProfileNameOf(registry, store::GetCurrentUserName(registry));
        ASSERT_FALSE(MutexExists("Vdxmu01")) << "another vardex runs on this desktop";
        ASSERT_TRUE(CopyFileA(WindowsPath(Program()).c_str(), dir_.File("vardex.exe").c_str(), FALSE))
            << Program() << ": error " << GetLastError();

        // What a fresh installation holds; each test changes what it needs.
        WriteFileBytes(SettingsFile(), "");
        TDStorage store = Store();
        store.WriteString("", "HotKey", "16576");
        const std::string section = store::kDefaultProfile;
        store.WriteString(section, "TimeOut", "15");
        store.WriteString(section, "PowerMode", "0");
        store.WriteString(section, "LockStyle", "0");
        store.WriteString(section, "ShutDown", "0");
        store.WriteString(section, "StartUp", "0");
        store.WriteString(section, "LogFile", "0");
        store.WriteStrings(section, "Text", {"Locked by a test."});

        taskbar_ = FindWindowA("Shell_TrayWnd", nullptr);
        desktop_ = FindWindowA("Progman", nullptr);
        taskbarShown_ = taskbar_ && IsWindowVisible(taskbar_);
        desktopShown_ = desktop_ && IsWindowVisible(desktop_);
    }

    void TearDown() override
    {
        for (const Started& run : started_) {
            if (WaitForSingleObject(run.process, 0) == WAIT_TIMEOUT) {
                TerminateProcess(run.process, 99);
                WaitForSingleObject(run.process, kWaitMs);
            }
            CloseHandle(run.process);
        }
        // A lock that did not end gives the desktop back no more.
        if (taskbarShown_ && !IsWindowVisible(taskbar_))
            ShowWindow(taskbar_, SW_SHOWNORMAL);
        if (desktopShown_ && !IsWindowVisible(desktop_))
            ShowWindow(desktop_, SW_SHOWNORMAL);
    }

    virtual const char* Program() const { return VARDEX_PATH; }

    std::string SettingsFile() const { return dir_.File("Vardex.dat"); }
    std::string LogFile() const { return dir_.File(profile_ + ".log"); }
    std::string RecordFile() const { return dir_.File("system-calls.txt"); }
    TDStorage Store() const { return TDStorage(SettingsFile(), true); }

    // Options live in ".Default" until the profile's first save; password and hours in the profile.
    void SetOption(const std::string& key, const std::string& value)
    {
        Store().WriteString(store::kDefaultProfile, key, value);
    }
    std::string Option(const std::string& key) const
    {
        std::string value;
        Store().ReadString(store::kDefaultProfile, key, value);
        return value;
    }
    void SetPassword(const std::string& plain)
    {
        Store().WriteString(profile_, "LockPwd", store::ForStorage(plain, kTestIterations));
    }
    void SetWorkingHours(double start, double stop)
    {
        const char separator = platform::LocaleDecimalSeparator();
        TDStorage store = Store();
        store.WriteString(profile_, "LeftTimeBound", FloatToStr(TimeOfDay(start), separator));
        store.WriteString(profile_, "RightTimeBound", FloatToStr(TimeOfDay(stop), separator));
        store.WriteString(profile_, "TimeLimit", "1");
    }

    Started Start(const std::string& arguments = "")
    {
        const std::string path = dir_.File("vardex.exe");
        std::string commandLine = "\"" + path + "\"" + (arguments.empty() ? "" : " " + arguments);
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        Started run;
        if (!CreateProcessA(path.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, dir_.Path().c_str(),
                            &si, &pi)) {
            ADD_FAILURE() << "CreateProcess " << commandLine << ": error " << GetLastError();
            return run;
        }
        CloseHandle(pi.hThread);
        run.process = pi.hProcess;
        run.id = pi.dwProcessId;
        started_.push_back(run);
        return run;
    }

    // The exit code once the run has ended; STILL_ACTIVE when it did not end in time.
    static DWORD ExitCodeOf(const Started& run, DWORD limitMs = kWaitMs)
    {
        DWORD code = STILL_ACTIVE;
        WaitFor([&] { return WaitForSingleObject(run.process, 0) == WAIT_OBJECT_0; }, limitMs);
        GetExitCodeProcess(run.process, &code);
        return code;
    }
    static bool Running(const Started& run) { return WaitForSingleObject(run.process, 0) == WAIT_TIMEOUT; }

    // The main window: the process's top-level form with the caption and a menu bar, shown or not.
    static HWND MainWindowOf(const Started& run)
    {
        for (HWND w : TopWindowsOf(run.id))
            if (IsClass(w, kFormClass) && TextOf(w) == kTitle && GetMenu(w))
                return w;
        return nullptr;
    }
    static HWND WaitMainWindow(const Started& run)
    {
        HWND main = nullptr;
        WaitFor([&] { return (main = MainWindowOf(run)) != nullptr; });
        return main;
    }

    // A shown form with the title that is not the main window: the password prompt.
    static HWND PasswordPrompt(const Started& run, HWND main)
    {
        for (HWND w : TopWindowsOf(run.id))
            if (w != main && IsWindowVisible(w) && IsClass(w, kFormClass) && TextOf(w) == kTitle)
                return w;
        return nullptr;
    }

    static HWND WaitBox(const Started& run, const char* caption)
    {
        HWND box = nullptr;
        WaitFor([&] { return (box = ShownWindow(run.id, kBoxClass, caption)) != nullptr; });
        return box;
    }

    // The lock is up: its screen shown, its mutex held, the taskbar gone.
    bool WaitLocked(const Started& run, HWND* lockScreen = nullptr)
    {
        HWND screen = nullptr;
        const bool locked = WaitFor([&] {
            screen = ShownWindow(run.id, kLockScreenClass);
            return screen && MutexExists("Vdxmu02") && !(taskbar_ && IsWindowVisible(taskbar_));
        });
        if (lockScreen)
            *lockScreen = screen;
        return locked;
    }
    bool WaitUnlocked(const Started& run)
    {
        return WaitFor([&] {
            return !ShownWindow(run.id, kLockScreenClass) && !MutexExists("Vdxmu02") &&
                   (!taskbarShown_ || IsWindowVisible(taskbar_));
        });
    }

    enum class Submit { EnterKey, UnLockButton };
    static void TypeOnLockScreen(HWND screen, const std::string& password, Submit how)
    {
        HWND edit = ChildOfClass(screen, "Edit");
        ASSERT_NE(edit, nullptr);
        Type(edit, password);
        if (how == Submit::UnLockButton) {
            HWND button = ChildWithText(screen, "Button", "UnLock");
            ASSERT_NE(button, nullptr);
            Click(button);
            return;
        }
        // The lock screen keeps itself in front; the keyboard reaches it there.
        ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == screen; }));
        // The characters must be in before the key: wait until the field holds them all.
        ASSERT_TRUE(WaitFor([&] { return TextOf(edit).size() == password.size(); }));
        PressKey(VK_RETURN);
    }

    // Tray icon messages as the shell sends them to the icon's window.
    static void TrayIconMessage(HWND main, LPARAM mouse)
    {
        PostMessageA(main, RegisterWindowMessageA("VardexTrayIconMessage"), 1, mouse);
    }
    // The process's menu is up (a tray menu or a drop-down of the menu bar).
    static bool WaitMenuShown(const Started& run)
    {
        return WaitFor([&] { return ShownWindow(run.id, kMenuClass) != nullptr; });
    }
    // The menu takes the keyboard while it is up: down to the item, then Enter.
    static void ChooseTrayItem(const Started& run, HWND main, int position)
    {
        TrayIconMessage(main, WM_RBUTTONUP);
        ASSERT_TRUE(WaitMenuShown(run));
        for (int i = 0; i <= position; ++i)
            PressKey(VK_DOWN);
        PressKey(VK_RETURN);
        EXPECT_TRUE(WaitFor([&] { return !ShownWindow(run.id, kMenuClass); }));
    }
    // File, then up from the first item round to the last one, Exit.
    static void ChooseExit(const Started& run, HWND main)
    {
        SetForegroundWindow(main);
        ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == main; }));
        SendKey(VK_MENU, false);
        PressKey('F');
        SendKey(VK_MENU, true);
        ASSERT_TRUE(WaitMenuShown(run));
        PressKey(VK_UP);
        PressKey(VK_RETURN);
    }

    // A second copy asked to show the window; it waits until the running copy handled it.
    Started SendShow() { return Start("Show"); }

    // Answers the running copy's password prompt; the prompt shows the window on the right one.
    static void AnswerPrompt(const Started& run, HWND main, const std::string& typed)
    {
        HWND prompt = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (prompt = PasswordPrompt(run, main)) != nullptr; }));
        HWND edit = ChildOfClass(prompt, "Edit");
        ASSERT_NE(edit, nullptr);
        Type(edit, typed);
        ASSERT_TRUE(WaitFor([&] { return TextOf(edit).size() == typed.size(); }));
        Click(ChildWithText(prompt, "Button", "OK"));
    }

    // Started, then shown as the user shows it: "Show", and the password where one is set.
    HWND StartShown(Started& run, const std::string& password = "")
    {
        run = Start();
        HWND main = WaitMainWindow(run);
        if (!main)
            return nullptr;
        const Started show = SendShow();
        if (!password.empty())
            AnswerPrompt(run, main, password);
        EXPECT_EQ(ExitCodeOf(show), 0u);
        EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(main) != FALSE; }));
        return main;
    }

    TempDir dir_;
    std::string profile_;
    std::vector<Started> started_;
    HWND taskbar_ = nullptr;
    HWND desktop_ = nullptr;
    bool taskbarShown_ = false;
    bool desktopShown_ = false;
};

// The same program with its shutdown and clock calls written to "system-calls.txt".
class RecordedVardexTest : public VardexTest {
protected:
    const char* Program() const override { return VARDEX_E2E_PATH; }
};

// ---- One copy at a time

TEST_F(VardexTest, SecondCopyEndsAtOnceAndTheFirstKeepsRunningHidden)
{
    const Started first = Start();
    HWND main = WaitMainWindow(first);
    ASSERT_NE(main, nullptr);
    EXPECT_FALSE(IsWindowVisible(main));
    EXPECT_TRUE(MutexExists("Vdxmu01"));
    // Owned by the application's hidden window, which keeps it off the taskbar.
    HWND owner = GetWindow(main, GW_OWNER);
    ASSERT_NE(owner, nullptr);
    EXPECT_FALSE(IsWindowVisible(owner));

    // Only the exact word "Show" alone asks the running copy for anything.
    for (const char* arguments : {"", "show", "Show x", "SHOW"}) {
        SCOPED_TRACE(std::string("second copy with [") + arguments + "]");
        const Started second = Start(arguments);
        EXPECT_EQ(ExitCodeOf(second), 0u);
        EXPECT_TRUE(Running(first));
        EXPECT_FALSE(IsWindowVisible(main));
        EXPECT_EQ(PasswordPrompt(first, main), nullptr);
    }
}

TEST_F(VardexTest, ShowWithNoCopyRunningIsAHiddenStart)
{
    const Started run = Start("Show");
    HWND main = WaitMainWindow(run);
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(Running(run));
    EXPECT_TRUE(MutexExists("Vdxmu01"));
    EXPECT_FALSE(IsWindowVisible(main));
    // The hot key is registered once the window exists: the start went all the way.
    EXPECT_FALSE(HotKeyFree(MOD_CONTROL, kHotKeyCode));
}

// ---- The "Show" request

TEST_F(VardexTest, ShowWithoutPasswordShowsTheWindow)
{
    const Started first = Start();
    HWND main = WaitMainWindow(first);
    ASSERT_NE(main, nullptr);
    ASSERT_FALSE(IsWindowVisible(main));

    EXPECT_EQ(ExitCodeOf(SendShow()), 0u);
    EXPECT_TRUE(IsWindowVisible(main));
    EXPECT_TRUE(IsWindowEnabled(main));
    EXPECT_TRUE(Running(first));
}

TEST_F(VardexTest, ShowAsksForThePasswordWhileTheShowCopyWaits)
{
    SetPassword("secret");
    const Started first = Start();
    HWND main = WaitMainWindow(first);
    ASSERT_NE(main, nullptr);

    struct Answer {
        const char* name;
        const char* typed;  // nullptr: Cancel
        bool shows;
        bool incorrect;
    };
    const Answer answers[] = {
        {"cancel", nullptr, false, false},
        {"wrong password", "secreT", false, true},
        {"right password", "secret", true, false},
    };
    for (const Answer& answer : answers) {
        SCOPED_TRACE(answer.name);
        const Started show = SendShow();
        HWND prompt = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (prompt = PasswordPrompt(first, main)) != nullptr; }));
        EXPECT_TRUE(Running(show)) << "the Show copy did not wait for the prompt";
        EXPECT_FALSE(IsWindowVisible(main));

        if (answer.typed)
            AnswerPrompt(first, main, answer.typed);
        else
            Click(ChildWithText(prompt, "Button", "Cancel"));
        ASSERT_TRUE(WaitFor([&] { return !IsWindow(prompt); }));
        if (answer.incorrect) {
            HWND box = WaitBox(first, "Error");
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(BoxText(box), "Incorrect Password");
            EXPECT_TRUE(Running(show));
            Click(GetDlgItem(box, IDOK));
        }
        EXPECT_EQ(ExitCodeOf(show), 0u);
        EXPECT_EQ(IsWindowVisible(main) != FALSE, answer.shows);
        // One request, one prompt.
        EXPECT_EQ(PasswordPrompt(first, main), nullptr) << "the prompt came again";
        EXPECT_TRUE(Running(first));
    }
}

// ---- Waiting for the foreign window

LRESULT CALLBACK PlainProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, msg, wp, lp); }

TEST_F(VardexTest, QorvinshadeWindowHoldsTheStartUntilItIsGone)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = PlainProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "Qorvinshade";
    RegisterClassA(&wc);
    HWND foreign = CreateWindowExA(0, wc.lpszClassName, "", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr,
                                   wc.hInstance, nullptr);
    ASSERT_NE(foreign, nullptr);

    const Started run = Start();
    // The application's window comes before the wait; from then on the program only waits.
    ASSERT_TRUE(WaitFor([&] {
        for (HWND w : TopWindowsOf(run.id))
            if (IsClass(w, "VardexApplication"))
                return true;
        return false;
    }));
    // Nothing of the main window while the foreign one is there: no window, no hot key.
    EXPECT_FALSE(WaitFor([&] { return MainWindowOf(run) != nullptr; }, 1500));
    EXPECT_TRUE(HotKeyFree(MOD_CONTROL, kHotKeyCode));
    EXPECT_TRUE(Running(run));

    DestroyWindow(foreign);
    UnregisterClassA(wc.lpszClassName, wc.hInstance);
    HWND main = WaitMainWindow(run);
    ASSERT_NE(main, nullptr);
    EXPECT_FALSE(IsWindowVisible(main));

    // Hot key and tray icon work from now on.
    PressHotKey();
    HWND screen = nullptr;
    ASSERT_TRUE(WaitLocked(run, &screen));
    TypeOnLockScreen(screen, "", Submit::UnLockButton);
    ASSERT_TRUE(WaitUnlocked(run));
    TrayIconMessage(main, WM_LBUTTONDBLCLK);
    ASSERT_TRUE(WaitLocked(run, &screen));
    TypeOnLockScreen(screen, "", Submit::UnLockButton);
    EXPECT_TRUE(WaitUnlocked(run));
}

// ---- Locks and unlocks

TEST_F(VardexTest, HotKeyLocksAndOnlyThePasswordUnlocks)
{
    SetPassword("open up");
    const Started run = Start();
    HWND main = WaitMainWindow(run);
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(WaitFor([] { return !HotKeyFree(MOD_CONTROL, kHotKeyCode); }));

    for (Submit how : {Submit::EnterKey, Submit::UnLockButton}) {
        SCOPED_TRACE(how == Submit::EnterKey ? "Enter" : "UnLock button");
        PressHotKey();
        HWND screen = nullptr;
        ASSERT_TRUE(WaitLocked(run, &screen));
        EXPECT_FALSE(IsWindowVisible(main));

        TypeOnLockScreen(screen, "open", how);
        // Refused: the prompt says so and the lock stays; Esc empties the field for the next try.
        ASSERT_TRUE(WaitFor([&] { return ChildWithText(screen, "Static", "Incorrect password:") != nullptr; }));
        EXPECT_TRUE(IsWindowVisible(screen));
        EXPECT_TRUE(MutexExists("Vdxmu02"));
        PressKey(VK_ESCAPE);
        HWND edit = ChildOfClass(screen, "Edit");
        ASSERT_TRUE(WaitFor([&] { return TextOf(edit).empty(); }));

        TypeOnLockScreen(screen, "open up", how);
        ASSERT_TRUE(WaitUnlocked(run));
        EXPECT_TRUE(Running(run));
        EXPECT_FALSE(IsWindowVisible(main));
    }
}

TEST_F(VardexTest, TrayIconDoubleClickLocks)
{
    const Started run = Start();
    HWND main = WaitMainWindow(run);
    ASSERT_NE(main, nullptr);
    TrayIconMessage(main, WM_LBUTTONDBLCLK);
    HWND screen = nullptr;
    ASSERT_TRUE(WaitLocked(run, &screen));
    TypeOnLockScreen(screen, "", Submit::UnLockButton);
    EXPECT_TRUE(WaitUnlocked(run));
}

TEST_F(VardexTest, BroadcastLockRequestLocks)
{
    // What SSVardex sends when Windows starts the screen saver.
    const Started run = Start();
    HWND main = WaitMainWindow(run);
    ASSERT_NE(main, nullptr);
    SendNotifyMessageA(HWND_BROADCAST, RegisterWindowMessageA("Vdxms01"), 1, 0);
    HWND screen = nullptr;
    ASSERT_TRUE(WaitLocked(run, &screen));
    TypeOnLockScreen(screen, "", Submit::UnLockButton);
    EXPECT_TRUE(WaitUnlocked(run));
}

TEST_F(VardexTest, TrayMenuFirstItemLocks)
{
    const Started run = Start();
    HWND main = WaitMainWindow(run);
    ASSERT_NE(main, nullptr);

    ChooseTrayItem(run, main, 0);
    HWND screen = nullptr;
    ASSERT_TRUE(WaitLocked(run, &screen));
    EXPECT_FALSE(IsWindowVisible(main));
    TypeOnLockScreen(screen, "", Submit::UnLockButton);
    EXPECT_TRUE(WaitUnlocked(run));
}

TEST_F(VardexTest, TrayMenuConfigureShowsTheWindowAndThenHidesIt)
{
    const Started run = Start();
    HWND main = WaitMainWindow(run);
    ASSERT_NE(main, nullptr);

    ChooseTrayItem(run, main, 2);  // the separator is skipped
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(main) != FALSE; }));
    EXPECT_TRUE(IsWindowEnabled(main));

    // The same item, now "Hide".
    ChooseTrayItem(run, main, 2);
    EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(main); }));
    EXPECT_TRUE(Running(run));
    EXPECT_FALSE(ShownWindow(run.id, kLockScreenClass));
}

TEST_F(VardexTest, StartUpOptionLocksRightAfterTheStartWithTheWindowHidden)
{
    SetOption("StartUp", "1");
    SetPassword("morning");
    const Started run = Start();
    HWND screen = nullptr;
    ASSERT_TRUE(WaitLocked(run, &screen));
    HWND main = MainWindowOf(run);
    ASSERT_NE(main, nullptr);
    EXPECT_FALSE(IsWindowVisible(main));
    TypeOnLockScreen(screen, "morning", Submit::EnterKey);
    EXPECT_TRUE(WaitUnlocked(run));
    EXPECT_FALSE(IsWindowVisible(main));
}

// ---- The shown window

TEST_F(VardexTest, MinimizeAndCloseHideTheWindowAndTheProgramRuns)
{
    Started run;
    HWND main = StartShown(run);
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(IsWindowVisible(main));

    for (WPARAM command : {SC_MINIMIZE, SC_CLOSE}) {
        SCOPED_TRACE(command == SC_MINIMIZE ? "minimize" : "close");
        PostMessageA(main, WM_SYSCOMMAND, command, 0);
        EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(main); }));
        EXPECT_TRUE(Running(run));
        EXPECT_EQ(MainWindowOf(run), main);
        // And it comes back on the next request.
        EXPECT_EQ(ExitCodeOf(SendShow()), 0u);
        EXPECT_TRUE(IsWindowVisible(main));
    }
}

TEST_F(VardexTest, ExitAsksAndOnOkEndsTheRunAndFreesTheHotKey)
{
    Started run;
    HWND main = StartShown(run);
    ASSERT_NE(main, nullptr);
    ASSERT_FALSE(HotKeyFree(MOD_CONTROL, kHotKeyCode));

    ChooseExit(run, main);
    HWND box = WaitBox(run, "Confirmation");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(BoxText(box), "Exit Vardex?");
    Click(GetDlgItem(box, IDCANCEL));
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(box); }));
    EXPECT_TRUE(Running(run));
    EXPECT_NE(MainWindowOf(run), nullptr);

    ChooseExit(run, main);
    box = WaitBox(run, "Confirmation");
    ASSERT_NE(box, nullptr);
    Click(GetDlgItem(box, IDOK));
    EXPECT_EQ(ExitCodeOf(run), 0u);
    EXPECT_TRUE(HotKeyFree(MOD_CONTROL, kHotKeyCode));
    EXPECT_FALSE(MutexExists("Vdxmu01"));
}

TEST_F(RecordedVardexTest, ExitIsRefusedWhileTheProfileHasATimeRestriction)
{
    // Hours around now: nothing is due, the restriction alone counts.
    const double now = LocalNow();
    SetWorkingHours(now - kHour, now + kHour);
    Started run;
    HWND main = StartShown(run);
    ASSERT_NE(main, nullptr);

    ChooseExit(run, main);
    HWND box = WaitBox(run, "Warning");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(BoxText(box),
              "While Time Restriction is enabled for your User Profile\ryou can not come out of this program.");
    EXPECT_EQ(ShownWindow(run.id, kBoxClass, "Confirmation"), nullptr);
    Click(GetDlgItem(box, IDOK));
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(box); }));
    EXPECT_TRUE(Running(run));
    EXPECT_FALSE(FileExists(RecordFile())) << ReadFileBytes(RecordFile());
}

// ---- Settings: modified, apply, cancel

// A status panel's text without its alignment tabs.
std::string PanelText(HWND statusBar, int panel)
{
    std::string text = StatusPanelText(statusBar, panel);
    text.erase(std::remove(text.begin(), text.end(), '\t'), text.end());
    return text;
}

TEST_F(VardexTest, AnEditMarksModifiedF2SavesAndF3Reloads)
{
    Started run;
    HWND main = StartShown(run);
    ASSERT_NE(main, nullptr);
    HWND status = ChildOfClass(main, STATUSCLASSNAMEA);
    HWND toolbar = ChildOfClass(main, TOOLBARCLASSNAMEA);
    HWND startUp = ChildWithText(main, "Button", "Lock PC on Windows StartUp");
    ASSERT_NE(status, nullptr);
    ASSERT_NE(toolbar, nullptr);
    ASSERT_NE(startUp, nullptr);
    // Left to right: Cancel Settings, Save Settings, Exit.
    const std::vector<int> buttons = ToolbarButtonIds(toolbar);
    ASSERT_GE(buttons.size(), 3u);
    const int save = buttons[1];

    // Every panel is centred: a leading tab tells the status bar so.
    EXPECT_EQ(StatusPanelText(status, 0), "\tModified:");
    EXPECT_EQ(PanelText(status, 1), "No");
    EXPECT_FALSE(SendWithTimeout(toolbar, TB_ISBUTTONENABLED, save, 0));

    auto editThenExpectModified = [&](LRESULT checkedAfter) {
        Click(startUp);
        ASSERT_TRUE(WaitFor([&] { return PanelText(status, 1) == "Yes"; }));
        EXPECT_EQ(SendWithTimeout(startUp, BM_GETCHECK, 0, 0), checkedAfter);
        EXPECT_TRUE(SendWithTimeout(toolbar, TB_ISBUTTONENABLED, save, 0));
    };
    auto pressInWindow = [&](WORD key) {
        SetForegroundWindow(main);
        ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == main; }));
        PressKey(key);
        ASSERT_TRUE(WaitFor([&] { return PanelText(status, 1) == "No"; }));
        EXPECT_FALSE(SendWithTimeout(toolbar, TB_ISBUTTONENABLED, save, 0));
    };

    {
        SCOPED_TRACE("F2 saves");
        editThenExpectModified(BST_CHECKED);
        pressInWindow(VK_F2);
        EXPECT_EQ(Option("StartUp"), "1");
    }
    {
        SCOPED_TRACE("F3 reloads");
        editThenExpectModified(BST_UNCHECKED);
        pressInWindow(VK_F3);
        EXPECT_EQ(SendWithTimeout(startUp, BM_GETCHECK, 0, 0), BST_CHECKED);
        EXPECT_EQ(Option("StartUp"), "1");
    }
    EXPECT_TRUE(Running(run));
}

// ---- The access log

// The tab control's tab at this index, clicked as a user clicks it.
// The time-out field takes five digits; a text that still does not convert (a paste gets past
// the digits-only style) must not keep a lock request from locking.
TEST_F(VardexTest, ATimeOutThatDoesNotConvertStillLetsTheLockRun)
{
    Started run;
    HWND main = StartShown(run);
    ASSERT_NE(main, nullptr);
    HWND timeOut = ChildWithText(main, "Edit", "15");
    ASSERT_NE(timeOut, nullptr);
    EXPECT_TRUE(GetWindowLongA(timeOut, GWL_STYLE) & ES_NUMBER);
    EXPECT_EQ(SendWithTimeout(timeOut, EM_GETLIMITTEXT, 0, 0), 5);

    SendMessageA(timeOut, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("1x5"));
    ASSERT_EQ(TextOf(timeOut), "1x5");
    PressHotKey();
    HWND screen = nullptr;
    ASSERT_TRUE(WaitLocked(run, &screen));
    TypeOnLockScreen(screen, "", Submit::UnLockButton);
    EXPECT_TRUE(WaitUnlocked(run));
}

void ClickTab(HWND main, int index)
{
    HWND tabs = ChildOfClass(main, WC_TABCONTROLA);
    ASSERT_NE(tabs, nullptr);
    const RECT r = TabItemRect(tabs, index);
    ASSERT_LT(r.left, r.right);
    ClickAt(tabs, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}
constexpr int kLogFileTab = 2;

HWND LogFileMemo(HWND main) { return ChildOfClass(main, "Edit", ES_MULTILINE | ES_READONLY); }

TEST_F(VardexTest, AttemptsAreLoggedOnceLoggingIsTickedWithoutTheTypedText)
{
    SetPassword("letmein");
    Started run;
    HWND main = StartShown(run, "letmein");
    ASSERT_NE(main, nullptr);
    ClickTab(main, kLogFileTab);
    HWND logging = ChildWithText(main, "Button", "Enable LogFile");
    ASSERT_NE(logging, nullptr);
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(logging) != FALSE; }));
    Click(logging);
    ASSERT_TRUE(WaitFor([&] { return SendWithTimeout(logging, BM_GETCHECK, 0, 0) == BST_CHECKED; }));
    EXPECT_EQ(Option("LogFile"), "0");  // not applied
    EXPECT_FALSE(FileExists(LogFile()));

    PressHotKey();
    HWND screen = nullptr;
    ASSERT_TRUE(WaitLocked(run, &screen));
    TypeOnLockScreen(screen, "guessing", Submit::UnLockButton);
    ASSERT_TRUE(WaitFor([&] { return SplitLines(ReadFileBytes(LogFile())).size() == 1; }));
    PressKey(VK_ESCAPE);
    ASSERT_TRUE(WaitFor([&] { return TextOf(ChildOfClass(screen, "Edit")).empty(); }));
    TypeOnLockScreen(screen, "letmein", Submit::UnLockButton);
    ASSERT_TRUE(WaitUnlocked(run));

    const std::string content = ReadFileBytes(LogFile());
    const std::vector<std::string> lines = SplitLines(content);
    ASSERT_EQ(lines.size(), 2u) << content;
    EXPECT_EQ(content.substr(content.size() - 2), "\r\n");
    SYSTEMTIME today;
    GetLocalTime(&today);
    char date[16];
    std::snprintf(date, sizeof date, "%02u %02u %04u", today.wDay, today.wMonth, today.wYear);
    const std::regex line(R"((\d\d)(\D)(\d\d)\2(\d{4}) \d\d(\D)\d\d\5\d\d (.*))");
    const char* const texts[] = {"Access Denied", "Access Permitted"};
    for (std::size_t i = 0; i < 2; ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, line)) << lines[i];
        EXPECT_EQ(m[6].str(), texts[i]);
        EXPECT_EQ(m[1].str() + " " + m[3].str() + " " + m[4].str(), date) << lines[i];
    }
    EXPECT_EQ(content.find("guessing"), std::string::npos);
    EXPECT_EQ(content.find("letmein"), std::string::npos);
}

TEST_F(VardexTest, LogFilePageShowsTheFileAndClearAsksThenDeletesIt)
{
    const std::string logged = "24/12/2001 23:59:59 Access Denied\r\n25/12/2001 00:00:01 Access Permitted\r\n";
    WriteFileBytes(LogFile(), logged);
    Started run;
    HWND main = StartShown(run);
    ASSERT_NE(main, nullptr);
    HWND memo = LogFileMemo(main);
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(TextOf(memo), "");

    ClickTab(main, kLogFileTab);
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(memo) && !TextOf(memo).empty(); }));
    EXPECT_EQ(SplitLines(TextOf(memo)), SplitLines(logged));

    HWND clear = ChildWithText(main, "Button", "Clear");
    ASSERT_NE(clear, nullptr);
    struct Answer {
        int button;
        bool cleared;
    };
    for (const Answer answer : {Answer{IDCANCEL, false}, Answer{IDOK, true}}) {
        SCOPED_TRACE(answer.cleared ? "OK" : "Cancel");
        Click(clear);
        HWND box = WaitBox(run, "Confirmation");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(BoxText(box), "Clear LogFile?");
        Click(GetDlgItem(box, answer.button));
        ASSERT_TRUE(WaitFor([&] { return !IsWindow(box); }));
        EXPECT_EQ(TextOf(memo).empty(), answer.cleared);
        EXPECT_EQ(FileExists(LogFile()), !answer.cleared);
    }
}

// ---- How a run ends

TEST_F(RecordedVardexTest, WorkingHoursOverAtStartShutWindowsDownAtTheFirstTick)
{
    // Hours that ended an hour ago; the start-up lock shows what the user sees meanwhile.
    const double now = LocalNow();
    SetWorkingHours(now - 3 * kHour, now - kHour);
    SetOption("StartUp", "1");
    const Started run = Start();
    ASSERT_TRUE(WaitLocked(run));
    EXPECT_EQ(ExitCodeOf(run), 0u);
    EXPECT_EQ(ReadFileBytes(RecordFile()), "ExitWindowsEx 5\n");
}

TEST_F(RecordedVardexTest, WindowsEndingTheSessionEndsTheRunWithoutAShutdown)
{
    const Started run = Start();
    HWND main = WaitMainWindow(run);
    ASSERT_NE(main, nullptr);
    SendWithTimeout(main, WM_QUERYENDSESSION, 0, 0);
    if (IsWindow(main))
        SendWithTimeout(main, WM_ENDSESSION, TRUE, 0);
    EXPECT_EQ(ExitCodeOf(run), 0u);
    EXPECT_FALSE(FileExists(RecordFile())) << ReadFileBytes(RecordFile());
}

}  // namespace
