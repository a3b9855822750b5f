// What the real vardex.exe makes of a damaged settings file, of a pasted scroll text that
// would end its list block, and of a hot key saved without leaving its field: driven from
// outside as a user drives it, judged by the file the program writes.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/time_restriction.h"
#include "tests/e2e/remote_memory.h"
#include "tests/e2e/vardex_driver.h"
#include "tests/support/input.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace e2e;

constexpr int kScrollTextTab = 1;
constexpr int kAdminTab = 3;

// The scroll text: the one multi-line edit that is not read-only.
HWND ScrollTextEdit(HWND main)
{
    for (HWND w : Children(main)) {
        const LONG style = GetWindowLongA(w, GWL_STYLE);
        if (IsClass(w, "Edit") && (style & ES_MULTILINE) && !(style & ES_READONLY))
            return w;
    }
    return nullptr;
}

// Saved as the user saves: the window in front, F2, and the status bar back on "No".
void SaveWithF2(HWND main)
{
    HWND status = ChildOfClass(main, STATUSCLASSNAMEA);
    ASSERT_NE(status, nullptr);
    ASSERT_TRUE(WaitFor([&] { return PanelText(status, 1) == "Yes"; })) << "nothing to save";
    SetForegroundWindow(main);
    ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == main; }));
    PressKey(VK_F2);
    ASSERT_TRUE(WaitFor([&] { return PanelText(status, 1) == "No"; }));
}

// Marks the settings modified without changing anything a test looks at.
void ToggleShutDownOption(HWND main)
{
    HWND box = ChildWithText(main, "Button", "Shut Down in Vardex Screen");
    ASSERT_NE(box, nullptr);
    Click(box);
}

class SettingsFileTest : public RecordedVardexTest {
protected:
    std::string Read(const std::string& section, const std::string& key) const
    {
        std::string value;
        Store().ReadString(section, key, value);
        return value;
    }
    bool Checked(HWND main, const char* caption) const
    {
        HWND button = ChildWithText(main, "Button", caption);
        EXPECT_NE(button, nullptr) << caption;
        return button && SendWithTimeout(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
    }
};

// "PowerMode=7" and "LockStyle=5" once checked no choice, were saved as -1 and from then on
// every start stopped at the error, with the hot key and the rest unloaded.
TEST_F(SettingsFileTest, OutOfRangeChoicesLoadAndSaveValid)
{
    SetOption("PowerMode", "7");
    SetOption("LockStyle", "5");
    Store().WriteString("", "HotKey", "16465");  // Ctrl+Q, read after the choices
    Started run;
    HWND main = StartShown(run);
    ASSERT_NE(main, nullptr);
    HWND error = ShownWindow(run.id, kBoxClass);
    EXPECT_EQ(error, nullptr) << BoxText(error);
    EXPECT_TRUE(Checked(main, "None"));
    EXPECT_TRUE(Checked(main, "Vardex Screen"));
    EXPECT_FALSE(HotKeyFree(MOD_CONTROL, 'Q')) << "the rest of the file was loaded";

    ToggleShutDownOption(main);
    SaveWithF2(main);
    EXPECT_EQ(Read(profile_, "PowerMode"), "0");
    EXPECT_EQ(Read(profile_, "LockStyle"), "0");

    // F3 loads what was saved, without an error.
    SetForegroundWindow(main);
    PressKey(VK_F3);
    EXPECT_FALSE(WaitFor([&] { return ShownWindow(run.id, kBoxClass) != nullptr; }, 2000));

    // The lock runs the program's own screen, not the screen saver.
    SendKey(VK_CONTROL, false);
    PressKey('Q');
    SendKey(VK_CONTROL, true);
    HWND screen = nullptr;
    ASSERT_TRUE(WaitLocked(run, &screen));
    TypeOnLockScreen(screen, "", Submit::UnLockButton);
    EXPECT_TRUE(WaitUnlocked(run));
}

// A restricted user pastes a line of the character of code 4 and "TimeLimit=0" into the scroll
// text and saves: the line stays out, the hours stay on after a restart.
TEST_F(SettingsFileTest, PastedListEndIsKeptOutAndTheHoursStayOn)
{
    const double now = LocalNow();
    SetWorkingHours(now - kHour, now + kHour);
    Started run;
    HWND main = StartShown(run);
    ASSERT_NE(main, nullptr);
    ClickTab(main, kScrollTextTab);
    HWND scrollEdit = ScrollTextEdit(main);
    ASSERT_NE(scrollEdit, nullptr);
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(scrollEdit) != FALSE; }));

    const std::string pasted = "Hello\r\n\x04\r\nTimeLimit=0\r\nLeftTimeBound=0";
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, pasted.size() + 1);
    ASSERT_NE(data, nullptr);
    std::copy(pasted.c_str(), pasted.c_str() + pasted.size() + 1, static_cast<char*>(GlobalLock(data)));
    GlobalUnlock(data);
    ASSERT_NE(SetClipboardData(CF_TEXT, data), nullptr);
    CloseClipboard();
    SendWithTimeout(scrollEdit, EM_SETSEL, 0, -1);
    SendWithTimeout(scrollEdit, WM_PASTE, 0, 0);

    EXPECT_TRUE(WaitFor([&] { return TextOf(scrollEdit) == "Hello\r\nTimeLimit=0\r\nLeftTimeBound=0"; }))
        << "the field holds: " << TextOf(scrollEdit);
    SaveWithF2(main);
    std::vector<std::string> lines;
    Store().ReadStrings(profile_, "Text", lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"Hello", "TimeLimit=0", "LeftTimeBound=0"}));
    EXPECT_EQ(Read(profile_, "TimeLimit"), "1");

    // Exit is refused with the hours on: the run is ended from outside and started again.
    TerminateProcess(run.process, 0);
    ASSERT_EQ(ExitCodeOf(run), 0u);
    Started again;
    main = StartShown(again);
    ASSERT_NE(main, nullptr);
    HWND status = ChildOfClass(main, STATUSCLASSNAMEA);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(PanelText(status, 5), "On");
    EXPECT_EQ(Read(profile_, "TimeLimit"), "1");
}

// Typed into its field and saved at once with F2, the field never losing the focus.
TEST_F(SettingsFileTest, HotKeyTypedAndSavedThroughF2IsTheOneInTheFile)
{
    Started run;
    HWND main = StartShown(run);
    ASSERT_NE(main, nullptr);
    ToggleShutDownOption(main);
    ClickTab(main, kAdminTab);
    HWND field = ChildOfClass(main, HOTKEY_CLASSA);
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(field) != FALSE; }));
    SetForegroundWindow(main);
    ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == main; }));
    RECT r{};
    GetClientRect(field, &r);
    ClickAt(field, POINT{r.right / 2, r.bottom / 2});
    ASSERT_TRUE(WaitFor([&] {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        return GetGUIThreadInfo(GetWindowThreadProcessId(main, nullptr), &info) && info.hwndFocus == field;
    }));

    SendKey(VK_CONTROL, false);
    PressKey('Q');
    SendKey(VK_CONTROL, true);
    ASSERT_TRUE(WaitFor([&] { return SendWithTimeout(field, HKM_GETHOTKEY, 0, 0) == MAKEWORD('Q', HOTKEYF_CONTROL); }));
    PressKey(VK_F2);
    HWND status = ChildOfClass(main, STATUSCLASSNAMEA);
    ASSERT_TRUE(WaitFor([&] { return PanelText(status, 1) == "No"; }));

    EXPECT_EQ(Read("", "HotKey"), "16465");  // Ctrl (0x4000) + 'Q'
    EXPECT_EQ(SendWithTimeout(field, HKM_GETHOTKEY, 0, 0), MAKEWORD('Q', HOTKEYF_CONTROL)) << "shown again";
    EXPECT_FALSE(HotKeyFree(MOD_CONTROL, 'Q')) << "registered";
    EXPECT_TRUE(HotKeyFree(MOD_CONTROL, kHotKeyCode)) << "the old one let go";

    // And what the file holds is what the next start registers.
    TerminateProcess(run.process, 0);
    ASSERT_EQ(ExitCodeOf(run), 0u);
    Started again = Start();
    ASSERT_NE(WaitMainWindow(again), nullptr);
    EXPECT_TRUE(WaitFor([] { return !HotKeyFree(MOD_CONTROL, 'Q'); }));
}

// ---- The General page

// A typed "5" once blanked the monitor a few seconds after every key while locked.
TEST_F(SettingsFileTest, TimeOutIsHeldToItsRangeWhenTheFieldIsLeft)
{
    Started run;
    HWND main = StartShown(run);
    ASSERT_NE(main, nullptr);
    HWND timeOut = ChildWithText(main, "Edit", "15");
    HWND elsewhere = ChildWithText(main, "Button", "Shut Down in Vardex Screen");
    ASSERT_NE(timeOut, nullptr);
    ASSERT_NE(elsewhere, nullptr);
    struct Case {
        const char* typed;
        const char* held;
    };
    const Case cases[] = {{"5", "15"}, {"99999", "65535"}, {"0", "15"}, {"300", "300"}, {"14", "15"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ClickAt(timeOut, POINT{4, 4});
        PostMessageA(timeOut, EM_SETSEL, 0, -1);
        Type(timeOut, c.typed);
        ASSERT_TRUE(WaitFor([&] { return TextOf(timeOut) == c.typed; })) << TextOf(timeOut);
        ClickAt(elsewhere, POINT{4, 4});
        EXPECT_TRUE(WaitFor([&] { return TextOf(timeOut) == c.held; })) << TextOf(timeOut);
    }
    SaveWithF2(main);
    EXPECT_EQ(Read(profile_, "TimeOut"), "15");
}

// The picture is square, 150 layout pixels a side, and clear of the group below it.
TEST_F(SettingsFileTest, PictureIs150By150AboveTheStyleGroup)
{
    Started run;
    HWND main = StartShown(run);
    ASSERT_NE(main, nullptr);
    HWND picture = nullptr;
    for (HWND w : Children(main))
        if (IsClass(w, "Static") && (GetWindowLongA(w, GWL_STYLE) & SS_TYPEMASK) == SS_OWNERDRAW && IsWindowVisible(w))
            picture = w;
    HWND group = ChildWithText(main, "Button", " Vardex style for PC ");
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(group, nullptr);
    RECT p{};
    RECT g{};
    GetWindowRect(picture, &p);
    GetWindowRect(group, &g);
    HDC screen = GetDC(nullptr);
    const int side = MulDiv(150, GetDeviceCaps(screen, LOGPIXELSY), 120);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(p.right - p.left, side);
    EXPECT_EQ(p.bottom - p.top, side);
    EXPECT_LE(p.bottom, g.top);
}

// ---- Warnings before the working hours end

// The shown balloons of the tray (tooltips of the balloon style, which the shell owns).
std::vector<std::string> ShownBalloonTexts()
{
    std::vector<std::string> texts;
    EnumWindows(
        [](HWND w, LPARAM lp) -> BOOL {
            if (IsClass(w, TOOLTIPS_CLASSA) && IsWindowVisible(w) && (GetWindowLongA(w, GWL_STYLE) & TTS_BALLOON))
                reinterpret_cast<std::vector<std::string>*>(lp)->push_back(TooltipText(w));
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&texts));
    return texts;
}

bool BalloonSays(const std::string& text)
{
    const std::vector<std::string> texts = ShownBalloonTexts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Hours that end 100 seconds after the start: the tray icon says so at once, and again a
// minute before the end, with the time of the end.
TEST_F(SettingsFileTest, TrayBalloonsWarnBeforeTheHoursEnd)
{
    ASSERT_NE(FindWindowA("Shell_TrayWnd", nullptr), nullptr) << "no taskbar to show a balloon";
    const double now = LocalNow();
    const double stop = TimeOfDay(now + 100.0 / 86400);
    SetWorkingHours(now - kHour, stop);
    Started run = Start();
    ASSERT_NE(WaitMainWindow(run), nullptr);

    const std::string inTwo = config::HoursEndingText(stop, 2);
    const std::string inOne = config::HoursEndingText(stop, 1);
    std::string seen;
    EXPECT_TRUE(WaitFor([&] {
        for (const std::string& text : ShownBalloonTexts())
            seen += text + " | ";
        return BalloonSays(inTwo);
    })) << "balloons seen: "
        << seen;
    EXPECT_TRUE(WaitFor([&] { return BalloonSays(inOne); }, 70000)) << "balloons seen: " << seen;
    EXPECT_TRUE(Running(run));
    EXPECT_FALSE(FileExists(RecordFile())) << ReadFileBytes(RecordFile());
}

std::vector<std::wstring> WideLines(const std::wstring& text)
{
    std::vector<std::wstring> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(L"\r\n", start)) != std::wstring::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

// Cyrillic, Greek and an emoji typed into the scroll text as the keyboard gives them to a
// Unicode window (UTF-16 WM_CHAR, the emoji as two surrogates), saved, and shown again after a
// restart; the log page shows a line an older version wrote in 1252 and a UTF-8 one alike.
TEST_F(SettingsFileTest, TextBeyondTheAnsiCodePageIsTypedSavedAndShownAgain)
{
    const std::wstring typed =
        L"\x0414\x043C\x0438\x0442\x0440\x0438\x0439 \x0391\x03B8\x03AE\x03BD\x03B1 \xD83D\xDD12";
    const std::string utf8 = "\xD0\x94\xD0\xBC\xD0\xB8\xD1\x82\xD1\x80\xD0\xB8\xD0\xB9 "
                             "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1 \xF0\x9F\x94\x92";
    Started run;
    HWND main = StartShown(run);
    ASSERT_NE(main, nullptr);
    ClickTab(main, kScrollTextTab);
    HWND scrollEdit = ScrollTextEdit(main);
    ASSERT_NE(scrollEdit, nullptr);
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(scrollEdit) != FALSE; }));
    SendWithTimeout(scrollEdit, EM_SETSEL, 0, -1);
    DWORD_PTR result = 0;
    for (const wchar_t unit : typed)
        SendMessageTimeoutW(scrollEdit, WM_CHAR, unit, 1, SMTO_ABORTIFHUNG, 5000, &result);
    ASSERT_EQ(WideTextOf(scrollEdit), typed);
    SaveWithF2(main);
    std::vector<std::string> lines;
    Store().ReadStrings(profile_, "Text", lines);
    EXPECT_EQ(lines, std::vector<std::string>{utf8});

    TerminateProcess(run.process, 0);
    ASSERT_EQ(ExitCodeOf(run), 0u);
    const std::string oldLine = "24/12/2001 23:59:59 Gr\xF6\xDF"
                                "e";
    WriteFileBytes(LogFile(), oldLine + "\r\n25/12/2001 00:00:01 " + utf8 + "\r\n");
    Started again;
    main = StartShown(again);
    ASSERT_NE(main, nullptr);
    ClickTab(main, kScrollTextTab);
    scrollEdit = ScrollTextEdit(main);
    ASSERT_NE(scrollEdit, nullptr);
    EXPECT_EQ(WideTextOf(scrollEdit), typed);

    ClickTab(main, 2);
    HWND logEdit = ChildOfClass(main, "Edit", ES_MULTILINE | ES_READONLY);
    ASSERT_NE(logEdit, nullptr);
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(logEdit) && !WideTextOf(logEdit).empty(); }));
    EXPECT_EQ(WideLines(WideTextOf(logEdit)), (std::vector<std::wstring>{L"24/12/2001 23:59:59 Gr\x00F6\x00DF"
                                                                         L"e",
                                                                         L"25/12/2001 00:00:01 " + typed}));
}

}  // namespace

// The scripted commands of the real vardex.exe where no service is installed: it reads and
// writes the file beside it, by the window's rules, with no window of its own and beside a
// running copy.
class ScriptedConfigTest : public VardexTest {
protected:
    // Every file of the test's directory, the settings file too, holds nothing of the text.
    void NowhereIn(const std::string& text)
    {
        WIN32_FIND_DATAA found{};
        HANDLE search = FindFirstFileA(dir_.File("*").c_str(), &found);
        ASSERT_NE(search, INVALID_HANDLE_VALUE);
        do {
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                continue;
            const std::string content = ReadFileBytes(dir_.File(found.cFileName));
            EXPECT_EQ(content.find(text), std::string::npos) << found.cFileName;
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
};

TEST_F(ScriptedConfigTest, ExportImportExportGivesTheSameTextBesideARunningCopy)
{
    SetPassword("sesame");
    const Started copy = Start();
    ASSERT_NE(WaitMainWindow(copy), nullptr);

    const CommandRun exported = RunCommand("/export out.ini");
    ASSERT_EQ(exported.exitCode, 0u) << exported.err;
    EXPECT_EQ(exported.err, "");
    const std::string first = ReadFileBytes(dir_.File("out.ini"));
    std::string hash;
    Store().ReadString(profile_, "LockPwd", hash);
    // Plain INI text; the one account under Wine is the administrator, who gets the hash.
    EXPECT_NE(first.find("[.Default]\r\nTimeOut=15\r\n"), std::string::npos) << first;
    EXPECT_NE(first.find("Text=Locked by a test.\r\n"), std::string::npos) << first;
    EXPECT_NE(first.find("[" + profile_ + "]\r\nLockPwd=" + hash + "\r\n"), std::string::npos) << first;

    const std::string settings = ReadFileBytes(SettingsPath());
    const CommandRun imported = RunCommand("/import out.ini");
    EXPECT_EQ(imported.exitCode, 0u) << imported.err;
    EXPECT_EQ(ReadFileBytes(SettingsPath()), settings) << "nothing changed, nothing written";
    ASSERT_EQ(RunCommand("/export again.ini").exitCode, 0u);
    EXPECT_EQ(ReadFileBytes(dir_.File("again.ini")), first);

    // To stdout, and a change that the running copy does not stand in the way of.
    const CommandRun shown = RunCommand("/export -");
    EXPECT_EQ(shown.out, first);
    const CommandRun set = RunCommand("/set .Default TimeOut 300");
    EXPECT_EQ(set.exitCode, 0u) << set.err;
    EXPECT_EQ(Option("TimeOut"), "300");
    EXPECT_TRUE(Running(copy));
    EXPECT_NE(MainWindowOf(copy), nullptr);
}

TEST_F(ScriptedConfigTest, ARefusedImportLeavesTheFileByteForByteAndNeverWritesThePassword)
{
    const std::string plain = "plain-sesame-42";
    const std::string settings = ReadFileBytes(SettingsPath());
    struct Case {
        const char* name;
        std::string ini;
        DWORD exitCode;
        std::string message;
    };
    const Case cases[] = {
        {"plain password", "[.Default]\r\nTimeOut=60\r\n[" + profile_ + "]\r\nLockPwd=" + plain + "\r\n", 3,
         "LockPwd (a password in plain text"},
        {"out of range", "[.Default]\r\nTimeOut=60\r\nPowerMode=4\r\n", 3,
         "[.Default] PowerMode (out of range 0 to 3)"},
        {"unknown key", "[.Default]\r\nColour=red\r\n", 3, "[.Default] Colour (unknown key)"},
        {"not UTF-8", "[.Default]\r\nTimeOut=60\r\nText=\xFF\xFE\r\n", 2, "in.ini line 3: not UTF-8 text"},
    };
    for (const Case& c : cases) {
        WriteFileBytes(dir_.File("in.ini"), c.ini);
        const CommandRun run = RunCommand("/import in.ini");
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name << ": " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << ": " << run.err;
        EXPECT_EQ(run.err.find(plain), std::string::npos) << c.name;
        EXPECT_EQ(run.out, "") << c.name;
        EXPECT_EQ(ReadFileBytes(SettingsPath()), settings) << c.name;
    }
    const CommandRun missing = RunCommand("/import nothing.ini");
    EXPECT_EQ(missing.exitCode, 2u);
    EXPECT_NE(missing.err.find("nothing.ini"), std::string::npos) << missing.err;
    const CommandRun onTheLine = RunCommand("/set " + profile_ + " LockPwd " + plain);
    EXPECT_EQ(onTheLine.exitCode, 3u);
    EXPECT_EQ(onTheLine.err.find(plain), std::string::npos) << onTheLine.err;
    EXPECT_EQ(ReadFileBytes(SettingsPath()), settings);
    DeleteFileA(dir_.File("in.ini").c_str());
    NowhereIn(plain);

    const CommandRun usage = RunCommand("/set .Default");
    EXPECT_EQ(usage.exitCode, 1u);
    EXPECT_EQ(usage.err.rfind("vardex.exe: usage: vardex.exe /export FILE", 0), 0u) << usage.err;
}

TEST_F(ScriptedConfigTest, APasswordTypedAtThePromptIsStoredAsItsHashAndStatusSaysWhatIsKnown)
{
    const CommandRun set = RunCommand("/set " + profile_ + " LockPwd", "typed-sesame\r\ntyped-sesame\r\n");
    ASSERT_EQ(set.exitCode, 0u) << set.err;
    std::string stored;
    Store().ReadString(profile_, "LockPwd", stored);
    EXPECT_TRUE(store::VerifyPassword(stored, "typed-sesame"));
    EXPECT_EQ(set.out.find("typed-sesame"), std::string::npos);
    EXPECT_EQ(set.err.find("typed-sesame"), std::string::npos) << set.err;
    NowhereIn("typed-sesame");

    const CommandRun differ = RunCommand("/set " + profile_ + " LockPwd -", "one\r\ntwo\r\n");
    EXPECT_EQ(differ.exitCode, 3u);
    std::string after;
    Store().ReadString(profile_, "LockPwd", after);
    EXPECT_EQ(after, stored);

    const CommandRun status = RunCommand("/status");
    EXPECT_EQ(status.exitCode, 0u);
    EXPECT_EQ(status.out, "lock: unlocked\r\nprofile: " + userName_ + ", " + profile_ +
                              " (on .Default's options)\r\nhours left: none\r\nservice: not installed\r\n");
}
