// The driver of the end-to-end tests of vardex.exe: a copy of the program started from outside
// in a directory of its own with its own settings file, found by its windows and mutexes, and
// driven as Windows and a user drive it. Runs that may end in a forced shutdown use
// vardex_e2e, whose shutdown only writes a line beside it. A test program that includes this
// defines VARDEX_PATH and VARDEX_E2E_PATH.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/text.h"
#include "platform/win32/accounts_win32.h"
#include "platform/win32/registry_win32.h"
#include "store/convert.h"
#include "store/identity.h"
#include "store/password_store.h"
#include "store/settings_file.h"
#include "tests/e2e/remote_memory.h"
#include "tests/support/input.h"
#include "tests/support/temp_dir.h"

namespace e2e {

// Long enough for a cold Wine start; what takes longer has hung.
inline constexpr DWORD kWaitMs = 20000;
inline const char kFormClass[] = "VardexForm";
inline const char kTitle[] = "Vardex";
inline const char kLockScreenClass[] = "TVardexForm";
inline const char kMenuClass[] = "#32768";
inline const char kBoxClass[] = "#32770";
inline constexpr WORD kHotKeyCode = 0xC0;  // with Ctrl: the default hot key
// Few iterations: the hash is checked as it is stored, and the runs stay quick.
inline constexpr unsigned kTestIterations = 1000;
inline constexpr double kHour = 1.0 / 24;
// How long a lock that was knocked back has to be in front again, and how long it must then
// stay so; generous for a loaded machine, short against the lock's polling.
inline constexpr DWORD kRecoverMs = 3000;
inline constexpr DWORD kHoldMs = 600;

// The build gives a Unix path; Wine shows the root as drive Z:.
std::string WindowsPath(std::string path);

// Serves the calling thread's windows.
void PumpMessages();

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

std::string ClassOf(HWND w);
// WM_GETTEXT reaches a control of another process, where GetWindowText may not.
std::string TextOf(HWND w);
// A window's text as Windows holds it, in UTF-16, from another process.
std::wstring WideTextOf(HWND w);
std::vector<HWND> Children(HWND parent);
bool IsClass(HWND w, const char* name);
HWND ChildOfClass(HWND parent, const char* className, LONG withStyle = 0);
HWND ChildWithText(HWND parent, const char* className, const std::string& text);
// A shown top-level window of the process with this class and, if given, this caption.
HWND ShownWindow(DWORD process, const char* className, const char* caption = nullptr);
bool MutexExists(const char* name);
bool HotKeyFree(UINT modifiers, UINT key);
std::vector<HWND> LockScreensOf(DWORD process);
bool CoversScreen(HWND w);

// ---- Input as the user gives it

void PressKey(WORD key);
void PressHotKey();
void Type(HWND edit, const std::string& text);
void Click(HWND button);
void ClickAt(HWND control, POINT at);
// A click on the middle of the tab of this index in the window's tab control.
void ClickTab(HWND main, int index);

// ---- Message boxes and menus of the other process

// A status panel's text without its alignment tabs.
std::string PanelText(HWND statusBar, int panel);

// The static text of a message box, the icon left out.
std::string BoxText(HWND box);

// Menus of another process cannot be read under Wine (their items live in the owner's
// memory), so menu choices are made with the keyboard as a user makes them, and what an item
// says is judged by what it does.

std::vector<std::string> SplitLines(const std::string& text);
bool FileExists(const std::string& path);
// Deletes the files (not the folders) in a folder named with its trailing separator.
void EmptyFolder(const std::string& folder);
double LocalNow();
double TimeOfDay(double t);

// ---- The Vardex service and the copies it starts

// The copy of vardex.exe that shows our hidden configuration window, and its process.
DWORD RunningVardex();
void Kill(DWORD process);
// The threads of a process, counted from outside.
int ThreadsOf(DWORD process);

// The service registered with the service manager and started, as the setup program does;
// Remove stops and deletes it (and is safe when nothing was registered).
class RegisteredService {
public:
    RegisteredService() = default;
    ~RegisteredService() { Remove(); }
    RegisteredService(const RegisteredService&) = delete;
    RegisteredService& operator=(const RegisteredService&) = delete;

    testing::AssertionResult Start(const std::string& program);
    // The registered service started once more, after its process was ended.
    testing::AssertionResult StartAgain();
    void Remove();

    // The service's process while it runs, else 0.
    DWORD ProcessId() const;

    // A stop asked for with ControlService: the wait hint the service answered with, and the
    // ms until it reported SERVICE_STOPPED (-1 when it had not after three wait hints).
    struct StopTimes {
        DWORD waitHintMs = 0;
        long long stoppedAfterMs = -1;
    };
    StopTimes Stop();

private:
    SC_HANDLE manager_ = nullptr;
    SC_HANDLE service_ = nullptr;
};

// ---- One run of vardex.exe in a directory of its own

struct Started {
    HANDLE process = nullptr;
    DWORD id = 0;
};

class VardexTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The program knows the account it runs as by SID and shows its name, as these tests see
        // them from the same account.
        const platform::Account account = platform::ProcessAccount();
        ASSERT_FALSE(account.sid.empty());
        profile_ = account.sid;
        userName_ = account.name;
        ASSERT_FALSE(MutexExists("Vdxmu01")) << "another vardex runs on this desktop";
        ASSERT_TRUE(CopyFileA(WindowsPath(Program()).c_str(), dir_.File("vardex.exe").c_str(), FALSE))
            << Program() << ": error " << GetLastError();

        // What a fresh installation holds; each test changes what it needs.
        WriteFileBytes(SettingsPath(), "");
        store::SettingsFile store = Store();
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

    std::string SettingsPath() const { return dir_.File("Vardex.dat"); }
    std::string LogFile() const { return dir_.File(profile_ + ".log"); }
    std::string RecordFile() const { return dir_.File("system-calls.txt"); }
    store::SettingsFile Store() const { return store::SettingsFile(SettingsPath(), store::Scrambling::Scrambled); }

    // Options live in ".Default" until the profile's first save; password and hours in the profile.
    void SetOption(const std::string& key, const std::string& value)
    {
        Store().WriteString(store::kDefaultProfile, key, value);
    }
    // The value the program runs on: the account's own once it saved its options.
    std::string Option(const std::string& key) const
    {
        store::SettingsFile store = Store();
        const std::string section =
            store::SectionFor(profile_, store::KeyGroup::Options, [&store](const std::string& s, const std::string& k) {
                std::string ignored;
                return store.ReadString(s, k, ignored);
            });
        std::string value;
        store.ReadString(section, key, value);
        return value;
    }
    void SetPassword(const std::string& plain)
    {
        Store().WriteString(profile_, "LockPwd", store::ForStorage(plain, kTestIterations));
    }
    void SetWorkingHours(double start, double stop)
    {
        const char separator = platform::LocaleDecimalSeparator();
        store::SettingsFile store = Store();
        store.WriteString(profile_, "LeftTimeBound", store::FormatDouble(TimeOfDay(start), separator));
        store.WriteString(profile_, "RightTimeBound", store::FormatDouble(TimeOfDay(stop), separator));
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

    // A scripted command of the copy in the test's directory, run as a script runs it: its
    // standard handles redirected to pipes, input given up front. The exit code is
    // STILL_ACTIVE when it did not end in time.
    struct CommandRun {
        DWORD exitCode = STILL_ACTIVE;
        std::string out;
        std::string err;
    };
    CommandRun RunCommand(const std::string& arguments, const std::string& input = "")
    {
        CommandRun result;
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
        HANDLE inRead = nullptr, inWrite = nullptr;
        if (!CreatePipe(&outRead, &outWrite, &inherit, 1 << 16) ||
            !CreatePipe(&errRead, &errWrite, &inherit, 1 << 16) || !CreatePipe(&inRead, &inWrite, &inherit, 1 << 16)) {
            ADD_FAILURE() << "CreatePipe: error " << GetLastError();
            return result;
        }
        SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
        DWORD written = 0;
        if (!input.empty())
            WriteFile(inWrite, input.data(), static_cast<DWORD>(input.size()), &written, nullptr);
        CloseHandle(inWrite);

        const std::string path = dir_.File("vardex.exe");
        std::string commandLine = "\"" + path + "\" " + arguments;
        STARTUPINFOA si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = inRead;
        si.hStdOutput = outWrite;
        si.hStdError = errWrite;
        PROCESS_INFORMATION pi{};
        const BOOL created = CreateProcessA(path.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr,
                                            dir_.Path().c_str(), &si, &pi);
        CloseHandle(inRead);
        CloseHandle(outWrite);
        CloseHandle(errWrite);
        if (!created) {
            ADD_FAILURE() << "CreateProcess " << commandLine << ": error " << GetLastError();
        } else {
            CloseHandle(pi.hThread);
            const Started run{pi.hProcess, pi.dwProcessId};
            started_.push_back(run);
            result.exitCode = ExitCodeOf(run);
        }
        for (auto [from, to] : {std::pair<HANDLE, std::string*>{outRead, &result.out}, {errRead, &result.err}}) {
            char buffer[4096];
            DWORD got = 0;
            DWORD waiting = 0;
            while (PeekNamedPipe(from, nullptr, 0, nullptr, &waiting, nullptr) && waiting > 0 &&
                   ReadFile(from, buffer, sizeof buffer, &got, nullptr) && got > 0)
                to->append(buffer, got);
            CloseHandle(from);
        }
        return result;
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
    std::string profile_;   // the account's section: its SID
    std::string userName_;  // the account's name, as the lock screen shows it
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

// ---- A running lock under attack

// vardex_e2e with a password, locked with the hot key; after each attempt on it the lock must
// still hold and the right password must still unlock.
class LockedVardexTest : public RecordedVardexTest {
protected:
    static constexpr const char* kRightPassword = "Let me in, 42!";

    void SetUp() override
    {
        RecordedVardexTest::SetUp();
        if (HasFatalFailure())
            return;
        SetPassword(kRightPassword);
    }

    void StartAndWaitForHotKey()
    {
        run_ = Start();
        main_ = WaitMainWindow(run_);
        ASSERT_NE(main_, nullptr);
        mainSeenAt_ = GetTickCount64();
        ASSERT_TRUE(WaitFor([] { return !HotKeyFree(MOD_CONTROL, kHotKeyCode); }));
    }

    // Started and locked with the hot key; beforeLock runs once the copy is up, before the key.
    void StartLocked(const std::function<void()>& beforeLock = [] {})
    {
        StartAndWaitForHotKey();
        ASSERT_FALSE(HasFatalFailure());
        beforeLock();
        ASSERT_FALSE(HasFatalFailure());
        PressHotKey();
        ASSERT_TRUE(WaitLocked(run_, &screen_));
        ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == screen_; }));
        edit_ = ChildOfClass(screen_, "Edit");
        ASSERT_NE(edit_, nullptr);
    }

    // The one lock screen, the same as before, shown over the whole screen with the
    // foreground; the taskbar hidden, the lock's mutex held.
    bool LockedNow() const
    {
        const std::vector<HWND> screens = LockScreensOf(run_.id);
        return Running(run_) && screens.size() == 1 && screens[0] == screen_ && IsWindowVisible(screen_) &&
               !IsIconic(screen_) && CoversScreen(screen_) && GetForegroundWindow() == screen_ &&
               MutexExists("Vdxmu02") && !(taskbar_ && IsWindowVisible(taskbar_));
    }
    std::string Describe() const
    {
        const std::vector<HWND> screens = LockScreensOf(run_.id);
        char text[320];
        std::snprintf(text, sizeof text,
                      "running %d, lock screens %u, the first one %d, visible %d, minimized %d, covers the screen %d, "
                      "foreground %s, mutex %d, taskbar shown %d",
                      Running(run_), static_cast<unsigned>(screens.size()), IsWindow(screen_) != FALSE,
                      IsWindowVisible(screen_) != FALSE, IsIconic(screen_) != FALSE, CoversScreen(screen_),
                      GetForegroundWindow() == screen_ ? "the lock screen" : ClassOf(GetForegroundWindow()).c_str(),
                      MutexExists("Vdxmu02"), taskbar_ && IsWindowVisible(taskbar_));
        return text;
    }

    // Locked again within a short time, and it stays so.
    void ExpectLockHolds()
    {
        EXPECT_TRUE(WaitFor([&] { return LockedNow(); }, kRecoverMs)) << Describe();
        ExpectLockedThroughout(kHoldMs);
    }

    // Locked for this long but for moments no longer than longestLossMs_: the shell shows its
    // taskbar again when the tray icon comes, and the lock hides it again.
    void ExpectLockedThroughout(DWORD ms)
    {
        const ULONGLONG until = GetTickCount64() + ms;
        ULONGLONG lostAt = 0;
        bool lostTooLong = false;
        WaitFor(
            [&] {
                const ULONGLONG now = GetTickCount64();
                if (LockedNow())
                    lostAt = 0;
                else if (!lostAt)
                    lostAt = now;
                else if (now - lostAt > longestLossMs_)
                    lostTooLong = true;
                return lostTooLong || now >= until;
            },
            ms + kRecoverMs);
        EXPECT_FALSE(lostTooLong) << Describe();
        EXPECT_TRUE(WaitFor([&] { return LockedNow(); }, kRecoverMs)) << Describe();
    }

    // The field emptied with Esc, as a user starts again, and the right password unlocks.
    void ExpectRightPasswordUnlocks()
    {
        ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == screen_; }));
        PressKey(VK_ESCAPE);
        ASSERT_TRUE(WaitFor([&] { return TextOf(edit_).empty(); }));
        TypeOnLockScreen(screen_, kRightPassword, Submit::UnLockButton);
        EXPECT_TRUE(WaitUnlocked(run_));
        EXPECT_TRUE(Running(run_));
    }

    // The keyboard still reaches the password field: what is typed now arrives after
    // everything sent before it.
    void ExpectKeysReachTheField()
    {
        PressKey('Q');
        EXPECT_TRUE(WaitFor([&] { return TextOf(edit_).find('q') != std::string::npos; }, kRecoverMs))
            << "typed into [" << TextOf(edit_) << "]";
    }

    Started run_;
    HWND main_ = nullptr;
    HWND screen_ = nullptr;
    HWND edit_ = nullptr;
    ULONGLONG mainSeenAt_ = 0;
    // Up to the lock's next pass of its timer; a test whose lock puts itself right at once
    // holds it to less.
    DWORD longestLossMs_ = kRecoverMs;
};

}  // namespace e2e
