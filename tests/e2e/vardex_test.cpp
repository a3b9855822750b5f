// vardex.exe started from outside, each test in a directory of its own with its own settings
// file, and driven as Windows and a user drive it: second copies, the "Show" request, the tray
// icon's messages, the hot key, the lock screen, the main window's menu, toolbar and status
// bar, the access log and the ways a run ends. Runs that may end in a forced shutdown use
// vardex_e2e, whose shutdown only writes a line beside it.
#include <windows.h>

#include <commctrl.h>
#include <tlhelp32.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "common/names.h"
#include "platform/win32/wide_text.h"
#include "tests/e2e/remote_memory.h"
#include "tests/e2e/vardex_driver.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace e2e;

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
    HWND foreign =
        CreateWindowExA(0, wc.lpszClassName, "", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr, wc.hInstance, nullptr);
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

// Where the process loaded the DLL of this file name from; empty when it has none.
std::string LoadedFrom(DWORD process, const char* name)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, process);
    if (snapshot == INVALID_HANDLE_VALUE)
        return "";
    MODULEENTRY32 module{};
    module.dwSize = sizeof module;
    std::string path;
    for (BOOL more = Module32First(snapshot, &module); more && path.empty(); more = Module32Next(snapshot, &module)) {
        if (lstrcmpiW(module.szModule, platform::Wide(name).c_str()) == 0)
            path = platform::Narrow(module.szExePath);
    }
    CloseHandle(snapshot);
    return path;
}

bool InSystemFolder(const std::string& path)
{
    char folder[MAX_PATH];
    const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
    return length > 0 && path.size() > length && path[length] == '\\' &&
           CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, path.c_str(), length, folder, length) == CSTR_EQUAL;
}

// CNG and the sound DLL cost memory from their load on (under Wine CNG starts GnuTLS): an idle
// copy has neither, a refused password brings both (the hash and the refusal's sound), each
// from the system folder, never a file of that name planted beside the program.
TEST_F(VardexTest, TheHashAndSoundLibrariesAreLoadedAtTheirFirstUseFromTheSystemFolder)
{
    SetPassword("open up");
    for (const char* planted : {"bcrypt.dll", "winmm.dll"})
        WriteFileBytes(dir_.File(planted), "not the system's DLL");
    const Started run = Start();
    ASSERT_NE(WaitMainWindow(run), nullptr);
    ASSERT_FALSE(LoadedFrom(run.id, "user32.dll").empty()) << "no module list of vardex.exe";
    EXPECT_EQ(LoadedFrom(run.id, "bcrypt.dll"), "");
    EXPECT_EQ(LoadedFrom(run.id, "winmm.dll"), "");

    ASSERT_TRUE(WaitFor([] { return !HotKeyFree(MOD_CONTROL, kHotKeyCode); }));
    PressHotKey();
    HWND screen = nullptr;
    ASSERT_TRUE(WaitLocked(run, &screen));
    TypeOnLockScreen(screen, "open", Submit::EnterKey);
    ASSERT_TRUE(WaitFor([&] { return ChildWithText(screen, "Static", "Incorrect password:") != nullptr; }));
    for (const char* dll : {"bcrypt.dll", "winmm.dll"}) {
        const std::string path = LoadedFrom(run.id, dll);
        EXPECT_TRUE(InSystemFolder(path)) << dll << " loaded from \"" << path << "\"";
    }
    PressKey(VK_ESCAPE);
    HWND edit = ChildOfClass(screen, "Edit");
    ASSERT_TRUE(WaitFor([&] { return TextOf(edit).empty(); }));
    TypeOnLockScreen(screen, "open up", Submit::EnterKey);
    EXPECT_TRUE(WaitUnlocked(run));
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

// The lock screen waits built and hidden; another program cannot show it, and a lock shows
// that one, then builds the next.
TEST_F(VardexTest, TheLockScreenBuiltAheadIsShownOnlyByALock)
{
    const Started run = Start();
    HWND main = WaitMainWindow(run);
    ASSERT_NE(main, nullptr);
    const auto hiddenScreens = [&] {
        std::vector<HWND> screens;
        for (HWND w : TopWindowsOf(run.id))
            if (IsClass(w, kLockScreenClass))
                screens.push_back(w);
        return screens;
    };
    std::vector<HWND> ahead;
    ASSERT_TRUE(WaitFor([&] { return (ahead = hiddenScreens()).size() == 1; }));
    HWND prepared = ahead[0];

    ShowWindow(prepared, SW_SHOW);
    SetWindowPos(prepared, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    ShowWindow(prepared, SW_SHOWMAXIMIZED);
    EXPECT_FALSE(IsWindowVisible(prepared)) << "another program showed the lock screen of no lock";
    EXPECT_FALSE(MutexExists("Vdxmu02"));

    SendNotifyMessageA(HWND_BROADCAST, RegisterWindowMessageA("Vdxms01"), 1, 0);
    HWND screen = nullptr;
    ASSERT_TRUE(WaitLocked(run, &screen));
    EXPECT_EQ(screen, prepared);
    EXPECT_EQ(hiddenScreens().size(), 1u) << "a second screen was built during the lock";
    TypeOnLockScreen(screen, "", Submit::UnLockButton);
    ASSERT_TRUE(WaitUnlocked(run));
    EXPECT_FALSE(IsWindow(prepared));
    ASSERT_TRUE(WaitFor([&] { return (ahead = hiddenScreens()).size() == 1; })) << "no screen built for the next lock";
    EXPECT_FALSE(IsWindowVisible(ahead[0]));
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

// What another program of the same user can send to the hidden Admin page: the current
// profile put into the profile box and chosen, then "Enable Time Restriction" unticked, each
// followed by the notification the control itself would send.
void TurnTheHoursOffFromOutside(HWND main, const std::string& profile)
{
    HWND profiles = ChildOfClass(main, "ComboBox");
    HWND timeLimit = ChildWithText(main, "Button", "Enable Time Restriction");
    ASSERT_NE(profiles, nullptr);
    ASSERT_NE(timeLimit, nullptr);
    const LRESULT index = SendMessageA(profiles, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(profile.c_str()));
    ASSERT_GE(index, 0);
    SendWithTimeout(profiles, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendWithTimeout(main, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(profiles), CBN_SELCHANGE),
                    reinterpret_cast<LPARAM>(profiles));
    SendWithTimeout(timeLimit, BM_SETCHECK, BST_UNCHECKED, 0);
    SendWithTimeout(main, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(timeLimit), BN_CLICKED),
                    reinterpret_cast<LPARAM>(timeLimit));
}

// The hours are over and the window hidden: after the attempt Exit is still refused and the
// first tick still shuts Windows down.
TEST_F(RecordedVardexTest, TheHiddenAdminPageCannotTurnTheHoursOff)
{
    const double now = LocalNow();
    SetWorkingHours(now - 3 * kHour, now - kHour);
    const Started run = Start();
    HWND main = WaitMainWindow(run);
    ASSERT_NE(main, nullptr);
    // The load registers the hot key just before the monitor starts: the first tick, which
    // shuts down, is three seconds away.
    ASSERT_TRUE(WaitFor([] { return !HotKeyFree(MOD_CONTROL, kHotKeyCode); }));
    HWND toolbar = ChildOfClass(main, TOOLBARCLASSNAMEA);
    ASSERT_NE(toolbar, nullptr);
    // Left to right: Cancel Settings, Save Settings, Exit.
    const std::vector<int> buttons = ToolbarButtonIds(toolbar);
    ASSERT_GE(buttons.size(), 3u);

    TurnTheHoursOffFromOutside(main, profile_);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(FileExists(RecordFile())) << "the first tick came before the attempt ended";
    EXPECT_FALSE(IsWindowEnabled(ChildWithText(main, "Button", "Enable Time Restriction")));
    EXPECT_FALSE(IsWindowEnabled(ChildOfClass(main, "ComboBox")));

    // Exit, as its menu item or toolbar button sends it.
    PostMessageA(main, WM_COMMAND, MAKEWPARAM(buttons[2], 0), 0);
    HWND box = WaitBox(run, "Warning");
    EXPECT_EQ(ShownWindow(run.id, kBoxClass, "Confirmation"), nullptr) << "Exit was allowed";
    ASSERT_NE(box, nullptr);
    Click(GetDlgItem(box, IDOK));

    EXPECT_EQ(ExitCodeOf(run), 0u);
    EXPECT_EQ(ReadFileBytes(RecordFile()), "ExitWindowsEx 5\n");
}

// The same attempt while the hours still run: their end still locks.
TEST_F(RecordedVardexTest, TheHiddenAdminPageCannotKeepTheHoursFromEnding)
{
    // Time enough to start inside the hours: started outside them, the first tick shuts down.
    constexpr double kHoursLeftS = 12;
    const double now = LocalNow();
    SetWorkingHours(now - kHour, now + kHoursLeftS / 86400);
    const Started run = Start();
    HWND main = WaitMainWindow(run);
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(WaitFor([] { return !HotKeyFree(MOD_CONTROL, kHotKeyCode); }));

    TurnTheHoursOffFromOutside(main, profile_);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(WaitLocked(run)) << "the hours' end did not lock";
    EXPECT_TRUE(Running(run));
    EXPECT_FALSE(FileExists(RecordFile())) << "shut down before the grace: " << ReadFileBytes(RecordFile());
}

// The hours' end a few seconds away: its warning comes as Vardex's own window in front of
// everything, which does not take the focus and goes by itself; the status bar says the time
// left; the end locks.
TEST_F(RecordedVardexTest, TheHoursEndWarnsInAWindowOfItsOwnAndLocks)
{
    const double now = LocalNow();
    SetWorkingHours(now - kHour, now + 20.0 / 86400);
    const Started run = Start();
    HWND main = WaitMainWindow(run);
    ASSERT_NE(main, nullptr);
    HWND notice = nullptr;
    ASSERT_TRUE(WaitFor([&notice] {
        notice = FindWindowW(platform::Wide(names::kNoticeClass).c_str(), nullptr);
        return notice != nullptr && IsWindowVisible(notice);
    })) << "no warning window";
    const LONG_PTR style = GetWindowLongPtrW(notice, GWL_EXSTYLE);
    EXPECT_EQ(style & (WS_EX_NOACTIVATE | WS_EX_TOPMOST | WS_EX_TOOLWINDOW),
              WS_EX_NOACTIVATE | WS_EX_TOPMOST | WS_EX_TOOLWINDOW);
    const std::string text = platform::WindowText(notice);
    EXPECT_NE(text.find("Your working time ends at "), std::string::npos) << text;
    EXPECT_NE(text.find(", in 1 minute."), std::string::npos) << text;
    EXPECT_NE(GetForegroundWindow(), notice);
    HWND status = ChildOfClass(main, STATUSCLASSNAMEA);
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(WaitFor([status] { return PanelText(status, 5) == "On, 1 min left today"; })) << PanelText(status, 5);

    EXPECT_TRUE(WaitLocked(run)) << "the hours' end did not lock";
    EXPECT_TRUE(WaitFor([&notice] { return !IsWindow(notice); }, 20'000)) << "the warning stayed";
    EXPECT_TRUE(Running(run));
}

// ---- Settings: modified, apply, cancel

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

constexpr int kLogFileTab = 2;

HWND LogFileEdit(HWND main) { return ChildOfClass(main, "Edit", ES_MULTILINE | ES_READONLY); }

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
    HWND logEdit = LogFileEdit(main);
    ASSERT_NE(logEdit, nullptr);
    EXPECT_EQ(TextOf(logEdit), "");

    ClickTab(main, kLogFileTab);
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(logEdit) && !TextOf(logEdit).empty(); }));
    EXPECT_EQ(SplitLines(TextOf(logEdit)), SplitLines(logged));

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
        EXPECT_EQ(TextOf(logEdit).empty(), answer.cleared);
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

// Whose hours bind the account: its own section's once it holds any hours key, ".Default"'s
// until then, so that an account the administrator never gave hours of its own stays bound.
struct HoursOwnerCase {
    const char* name;
    const char* accountHours;  // "over", "off" (TimeLimit 0 only) or "none" (no hours keys)
    const char* defaultHours;  // "over" or "off"
    bool shutdown;
};

const HoursOwnerCase kHoursOwnerCases[] = {
    {"AccountWithoutLimitBesideDefaultsEndedHours", "off", "over", false},
    {"AccountsEndedHoursBesideDefaultsWithoutLimit", "over", "off", true},
    {"AccountWithoutHoursOfItsOwnUnderDefaultsEndedHours", "none", "over", true},
};

class HoursOwnerTest : public RecordedVardexTest, public testing::WithParamInterface<HoursOwnerCase> {
protected:
    void WriteHours(const std::string& section, const std::string& how)
    {
        if (how == "none")
            return;
        store::SettingsFile store = Store();
        const double now = LocalNow();
        const char separator = platform::LocaleDecimalSeparator();
        store.WriteString(section, "LeftTimeBound", store::FormatDouble(TimeOfDay(now - 3 * kHour), separator));
        store.WriteString(section, "RightTimeBound", store::FormatDouble(TimeOfDay(now - kHour), separator));
        store.WriteString(section, "TimeLimit", how == "over" ? "1" : "0");
    }
};

TEST_P(HoursOwnerTest, TheAccountsOwnHoursWinOverDefaults)
{
    const HoursOwnerCase& c = GetParam();
    WriteHours(profile_, c.accountHours);
    WriteHours(store::kDefaultProfile, c.defaultHours);
    SetOption("StartUp", "1");
    const Started run = Start();
    ASSERT_TRUE(WaitLocked(run));
    if (c.shutdown) {
        EXPECT_EQ(ExitCodeOf(run), 0u);
        EXPECT_EQ(ReadFileBytes(RecordFile()), "ExitWindowsEx 5\n");
    } else {
        // Past the hours' first ticks (three seconds from the start), the run goes on locked
        // and asks nothing.
        Sleep(6000);
        EXPECT_EQ(WaitForSingleObject(run.process, 0), static_cast<DWORD>(WAIT_TIMEOUT));
        EXPECT_FALSE(FileExists(RecordFile())) << ReadFileBytes(RecordFile());
    }
}

INSTANTIATE_TEST_SUITE_P(Sections, HoursOwnerTest, testing::ValuesIn(kHoursOwnerCases),
                         [](const testing::TestParamInfo<HoursOwnerCase>& info) {
                             return std::string(info.param.name);
                         });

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

// ---- A cheaper stored password is upgraded once it is verified

// A value of the settings file; empty while the program is putting a new copy in place.
std::string StoredValue(store::SettingsFile store, const std::string& section, const std::string& key)
{
    std::string value;
    try {
        store.ReadString(section, key, value);
    } catch (const std::exception&) {
        value.clear();
    }
    return value;
}

// The file's lines, as stored.
std::vector<std::string> LinesOf(const std::string& path)
{
    std::vector<std::string> lines;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return lines;
    std::string line;
    for (int c; (c = std::fgetc(f)) != EOF;) {
        line += static_cast<char>(c);
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        }
    }
    if (!line.empty())
        lines.push_back(line);
    std::fclose(f);
    return lines;
}

int LinesThatDiffer(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    if (a.size() != b.size())
        return -1;
    int n = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        n += a[i] != b[i];
    return n;
}

TEST_F(VardexTest, APasswordOfFewerRoundsIsRehashedAtTheUnlockInItsOneValue)
{
    SetPassword("open up");
    const std::vector<std::string> before = LinesOf(SettingsPath());
    std::string stored;
    Store().ReadString(profile_, "LockPwd", stored);
    ASSERT_LT(store::ParsePasswordHash(stored)->iterations, store::kPasswordIterations);

    const Started run = Start();
    ASSERT_NE(WaitMainWindow(run), nullptr);
    ASSERT_TRUE(WaitFor([] { return !HotKeyFree(MOD_CONTROL, kHotKeyCode); }));
    PressHotKey();
    HWND screen = nullptr;
    ASSERT_TRUE(WaitLocked(run, &screen));
    TypeOnLockScreen(screen, "open up", Submit::UnLockButton);
    ASSERT_TRUE(WaitUnlocked(run));

    std::string upgraded;
    ASSERT_TRUE(WaitFor([&] {
        upgraded = StoredValue(Store(), profile_, "LockPwd");
        return !upgraded.empty() && upgraded != stored;
    }));
    const auto parsed = store::ParsePasswordHash(upgraded);
    ASSERT_TRUE(parsed.has_value()) << upgraded;
    EXPECT_EQ(parsed->iterations, store::kPasswordIterations);
    EXPECT_TRUE(store::VerifyPassword(upgraded, "open up"));
    EXPECT_EQ(LinesThatDiffer(before, LinesOf(SettingsPath())), 1) << "more than the one value was rewritten";

    // The new value unlocks, and is not rewritten again.
    PressHotKey();
    ASSERT_TRUE(WaitLocked(run, &screen));
    TypeOnLockScreen(screen, "open up", Submit::EnterKey);
    ASSERT_TRUE(WaitUnlocked(run));
    std::string after;
    Store().ReadString(profile_, "LockPwd", after);
    EXPECT_EQ(after, upgraded);
}

TEST_F(VardexTest, AnOlderPlainPasswordIsHashedOnceThePromptVerifiedIt)
{
    Store().WriteString(profile_, "LockPwd", "plain one");
    const std::vector<std::string> before = LinesOf(SettingsPath());
    Started run;
    ASSERT_NE(StartShown(run, "plain one"), nullptr);
    std::string upgraded;
    ASSERT_TRUE(WaitFor([&] {
        upgraded = StoredValue(Store(), profile_, "LockPwd");
        return !upgraded.empty() && upgraded != "plain one";
    }));
    const auto parsed = store::ParsePasswordHash(upgraded);
    ASSERT_TRUE(parsed.has_value()) << upgraded;
    EXPECT_EQ(parsed->iterations, store::kPasswordIterations);
    EXPECT_TRUE(store::VerifyPassword(upgraded, "plain one"));
    EXPECT_EQ(LinesThatDiffer(before, LinesOf(SettingsPath())), 1) << "more than the one value was rewritten";
}

// ---- Accounts

const char kNtProfiles[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";

// Still locked a moment after a password went in: it was refused.
bool StaysLocked(DWORD process)
{
    Sleep(1500);
    return ShownWindow(process, kLockScreenClass) != nullptr && MutexExists("Vdxmu02");
}

TEST_F(VardexTest, TheLockScreenNamesTheAccountWhoseOwnPasswordStandsBesideDefaults)
{
    ASSERT_NE(userName_, store::kDefaultProfile);
    Store().WriteString(store::kDefaultProfile, "LockPwd", store::ForStorage("default one", kTestIterations));
    SetPassword("own one");
    Store().WriteString(profile_, "Name", userName_);

    const Started run = Start();
    ASSERT_NE(WaitMainWindow(run), nullptr);
    ASSERT_TRUE(WaitFor([] { return !HotKeyFree(MOD_CONTROL, kHotKeyCode); }));
    PressHotKey();
    HWND screen = nullptr;
    ASSERT_TRUE(WaitLocked(run, &screen));
    EXPECT_NE(ChildWithText(screen, "Static", "User profile: " + userName_), nullptr);
    EXPECT_EQ(ChildWithText(screen, "Static", "User profile: .Default"), nullptr);

    TypeOnLockScreen(screen, "default one", Submit::UnLockButton);
    EXPECT_TRUE(StaysLocked(run.id)) << "\".Default\"'s password opened the account's lock";
    PressKey(VK_ESCAPE);
    ASSERT_TRUE(WaitFor([&] { return TextOf(ChildOfClass(screen, "Edit")).empty(); }));
    TypeOnLockScreen(screen, "own one", Submit::UnLockButton);
    EXPECT_TRUE(WaitUnlocked(run));
}

// The file the release before sections per account wrote on Windows NT: everything in
// ".Default", password "release-secret". Its working hours are turned off here, so that the
// lock comes from the hot key whatever the time of the run.
TEST_F(VardexTest, AFileOfThePreviousReleaseKeepsItsPasswordForTheAccount)
{
    const std::string release = ReadFileBytes(WindowsPath(VARDEX_TEST_DATA_DIR "/release_nt.dat"));
    ASSERT_FALSE(release.empty());
    WriteFileBytes(SettingsPath(), release);
    Store().WriteString(store::kDefaultProfile, "TimeLimit", "0");

    const Started run = Start();
    ASSERT_NE(WaitMainWindow(run), nullptr);
    ASSERT_TRUE(WaitFor([] { return !HotKeyFree(MOD_CONTROL, kHotKeyCode); }));
    PressHotKey();
    HWND screen = nullptr;
    ASSERT_TRUE(WaitLocked(run, &screen));
    TypeOnLockScreen(screen, "", Submit::UnLockButton);
    EXPECT_TRUE(StaysLocked(run.id)) << "the account without a section of its own runs unprotected";
    TypeOnLockScreen(screen, "release-secret", Submit::UnLockButton);
    EXPECT_TRUE(WaitUnlocked(run));
    std::string own;
    EXPECT_FALSE(Store().ReadString(profile_, "LockPwd", own)) << "the unlock gave the account a section";
}

// More accounts than Wine's one user are entries of the prefix's profile list; Wine cannot
// name them, so the page shows their profile directory's name.
TEST_F(VardexTest, TheAdminPageListsTheProfileListsAccountsByName)
{
    const std::string ghost = std::string(kNtProfiles) + "\\S-1-5-21-7-7-7-1234";
    const std::string service = std::string(kNtProfiles) + "\\S-1-5-19";
    // An account whose name is beyond the ANSI code page, kept by the file beside its SID.
    const std::string cyrillicSid = "S-1-5-21-7-7-7-1235";
    const std::string cyrillic = std::string(kNtProfiles) + "\\" + cyrillicSid;
    const std::string dmitry = "\xD0\x94\xD0\xBC\xD0\xB8\xD1\x82\xD1\x80\xD0\xB8\xD0\xB9";
    {
        const auto reg = platform::NewSystemRegistry();
        reg->SetRootKey(platform::RootKey::LocalMachine);
        ASSERT_TRUE(reg->OpenKey(ghost, platform::KeyOpening::CreateIfMissing));
        reg->WriteExpandString("ProfileImagePath", "C:\\users\\ghost");
        ASSERT_TRUE(reg->OpenKey(cyrillic, platform::KeyOpening::CreateIfMissing));
        reg->WriteExpandString("ProfileImagePath", "C:\\users\\" + dmitry);
        ASSERT_TRUE(reg->OpenKey(service, platform::KeyOpening::CreateIfMissing));
        reg->WriteExpandString("ProfileImagePath", "C:\\windows\\ServiceProfiles\\LocalService");
        reg->CloseKey();
    }
    struct Cleanup {
        std::vector<std::string> keys;
        ~Cleanup()
        {
            const auto reg = platform::NewSystemRegistry();
            reg->SetRootKey(platform::RootKey::LocalMachine);
            for (const std::string& key : keys)
                reg->DeleteKey(key);
        }
    } cleanup{{ghost, service, cyrillic}};
    Store().WriteString("", "Admin", profile_);
    Store().WriteString(cyrillicSid, "Name", dmitry);

    Started run;
    HWND main = StartShown(run);
    ASSERT_NE(main, nullptr);
    ClickTab(main, 3);
    HWND combo = ChildOfClass(main, "ComboBox");
    ASSERT_NE(combo, nullptr);
    // Each item's text as the closed box shows it once chosen; choosing from outside sends
    // no change notification, so the page selects nothing.
    std::vector<std::string> items;
    const LRESULT count = SendWithTimeout(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        SendWithTimeout(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
        items.push_back(platform::Narrow(WideTextOf(combo)));
    }
    SendWithTimeout(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    std::string shown;
    for (const std::string& item : items)
        shown += "[" + item + "]";
    SCOPED_TRACE("listed: " + shown);
    EXPECT_EQ(std::count(items.begin(), items.end(), userName_), 1);
    EXPECT_EQ(std::count(items.begin(), items.end(), "ghost"), 1);
    EXPECT_EQ(std::count(items.begin(), items.end(), ".Default"), 1);
    for (const std::string& item : items)
        EXPECT_NE(item.rfind("S-1-", 0), 0u) << "a SID shown: " << item;
    EXPECT_EQ(std::count(items.begin(), items.end(), "LocalService"), 0);
    EXPECT_EQ(std::count(items.begin(), items.end(), dmitry), 1);
}

}  // namespace
