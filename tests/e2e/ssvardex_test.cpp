// SSVardex.scr started from outside, as Windows starts a screen saver. This program plays
// vardex.exe: it holds the mutexes the case needs and keeps a hidden top-level window that hears
// the lock request; it answers the saver's message box as a user would.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "tests/support/input.h"
#include "tests/support/pixels.h"

namespace {

const char kCaption[] = "Vardex Screen Saver";

// Long enough for a cold Wine start; a run that takes longer has hung.
const ULONGLONG kRunLimitMs = 30000;
// How long the box may take to reach the screen before its icon counts as unreadable.
const ULONGLONG kIconLimitMs = 5000;

// The build gives a Unix path; Wine shows the root as drive Z:.
std::string SaverPath()
{
    std::string path = SSVARDEX_PATH;
    if (!path.empty() && path[0] == '/') {
        std::replace(path.begin(), path.end(), '/', '\\');
        path = "Z:" + path;
    }
    return path;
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
    char text[512] = {};
    DWORD_PTR length = 0;
    SendMessageTimeoutA(w, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, &length);
    return text;
}

std::vector<HWND> Children(HWND parent)
{
    std::vector<HWND> children;
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        children.push_back(c);
    return children;
}

// A named mutex held for one case, as the running vardex.exe (or its lock) holds it.
class HeldMutex {
public:
    explicit HeldMutex(const char* name) : handle_(CreateMutexA(nullptr, FALSE, name)) {}
    ~HeldMutex()
    {
        if (handle_)
            CloseHandle(handle_);
    }
    HeldMutex(const HeldMutex&) = delete;
    HeldMutex& operator=(const HeldMutex&) = delete;
    bool Held() const { return handle_ != nullptr; }

private:
    HANDLE handle_;
};

// vardex.exe's main window as far as the saver can tell: hidden, unowned, top-level, and
// registered for "Vdxms01".
class Listener {
public:
    struct Received {
        WPARAM wParam;
        LPARAM lParam;
    };

    Listener()
    {
        message_ = RegisterWindowMessageA("Vdxms01");
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "VardexSaverTestListener";
        RegisterClassA(&wc);  // fails harmlessly from the second case on
        window_ = CreateWindowExA(0, wc.lpszClassName, "Vardex", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                                  wc.hInstance, this);
    }
    ~Listener()
    {
        if (window_)
            DestroyWindow(window_);
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    bool Ready() const { return window_ != nullptr && message_ != 0; }
    const std::vector<Received>& Messages() const { return received_; }

private:
    static LRESULT CALLBACK Proc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
    {
        if (msg == WM_NCCREATE)
            SetWindowLongPtrA(w, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams));
        auto* self = reinterpret_cast<Listener*>(GetWindowLongPtrA(w, GWLP_USERDATA));
        if (self && self->message_ != 0 && msg == self->message_) {
            self->received_.push_back({wp, lp});
            return 0;
        }
        return DefWindowProcA(w, msg, wp, lp);
    }

    UINT message_ = 0;
    HWND window_ = nullptr;
    std::vector<Received> received_;
};

void PumpMessages()
{
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

// ---- Reading the icon off the screen

// Icon handles are per process, so the box's STM_GETICON never equals our LoadIcon; the
// pixels on the screen are compared with both system icons drawn here instead.
enum class Icon { None, Error, Information, Unreadable };

void PrintTo(Icon i, std::ostream* os)
{
    switch (i) {
    case Icon::None: *os << "no icon"; return;
    case Icon::Error: *os << "error icon"; return;
    case Icon::Information: *os << "information icon"; return;
    case Icon::Unreadable: *os << "icon not readable"; return;
    }
}

Pixels DrawSystemIcon(LPCWSTR which, int w, int h, std::uint32_t background)
{
    return Paint(w, h, [&](HDC dc, HDC) {
        const COLORREF bg = RGB((background >> 16) & 0xFF, (background >> 8) & 0xFF, background & 0xFF);
        HBRUSH brush = CreateSolidBrush(bg);
        RECT all{0, 0, w, h};
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        DrawIconEx(dc, 0, 0, LoadIconW(nullptr, which), 0, 0, 0, nullptr, DI_NORMAL);
    });
}

std::uint64_t Distance(const Pixels& a, const Pixels& b)
{
    std::uint64_t d = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        for (int shift = 0; shift < 24; shift += 8) {
            const int x = static_cast<int>((a[i] >> shift) & 0xFF);
            const int y = static_cast<int>((b[i] >> shift) & 0xFF);
            d += static_cast<std::uint64_t>(x > y ? x - y : y - x);
        }
    return d;
}

// Which of the two system icons the icon control shows on the screen; the screen may lag
// behind the window, so it is read again until one icon is clearly nearer. The control's own
// icon handle only tells whether it has one.
Icon ReadIcon(HWND iconControl)
{
    RECT r{};
    if (!GetWindowRect(iconControl, &r) || r.right <= r.left || r.bottom <= r.top)
        return Icon::None;
    DWORD_PTR icon = 0;
    SendMessageTimeoutA(iconControl, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, 5000, &icon);
    if (icon == 0)
        return Icon::None;
    const int w = r.right - r.left, h = r.bottom - r.top;
    const ULONGLONG until = GetTickCount64() + kIconLimitMs;
    do {
        const Pixels shown = CaptureScreen(r);
        if (!shown.empty()) {
            const std::uint64_t toError = Distance(shown, DrawSystemIcon(IDI_HAND, w, h, shown[0]));
            const std::uint64_t toInformation = Distance(shown, DrawSystemIcon(IDI_ASTERISK, w, h, shown[0]));
            if (toError * 4 < toInformation)
                return Icon::Error;
            if (toInformation * 4 < toError)
                return Icon::Information;
        }
        PumpMessages();
        Sleep(20);
    } while (GetTickCount64() < until);
    return Icon::Unreadable;
}

// ---- One run of the saver

struct Box {
    std::string text;
    HWND owner = nullptr;
    bool topmost = false;
    std::vector<int> buttons;  // ids of the visible buttons
    std::string okText;
    Icon icon = Icon::None;
    std::size_t lockMessagesBefore = 0;  // lock requests already heard when the box was up
};

struct Outcome {
    bool started = false;
    DWORD startError = 0;
    bool ended = false;
    DWORD exitCode = 0xFFFFFFFF;
    std::vector<Box> boxes;
    std::vector<std::string> otherWindows;  // "class: caption" of any other visible window
    std::vector<Listener::Received> lockMessages;
};

Box Inspect(HWND box, std::size_t heard)
{
    Box b;
    b.owner = GetWindow(box, GW_OWNER);
    b.topmost = (GetWindowLongA(box, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    b.lockMessagesBefore = heard;
    for (HWND c : Children(box)) {
        const std::string cls = ClassOf(c);
        const LONG style = GetWindowLongA(c, GWL_STYLE);
        if (lstrcmpiA(cls.c_str(), "Static") == 0) {
            if ((style & SS_TYPEMASK) == SS_ICON) {
                if (style & WS_VISIBLE)
                    b.icon = ReadIcon(c);
            } else if (!TextOf(c).empty()) {
                b.text = TextOf(c);
            }
        } else if (lstrcmpiA(cls.c_str(), "Button") == 0 && (style & WS_VISIBLE)) {
            b.buttons.push_back(GetDlgCtrlID(c));
        }
    }
    if (HWND ok = GetDlgItem(box, IDOK))
        b.okText = TextOf(ok);
    return b;
}

// Starts the saver with these arguments and waits for it to end, answering each box with OK
// and hearing the lock requests; every window of the saver is noted while it runs.
Outcome RunSaver(const std::string& arguments, const Listener& listener)
{
    Outcome run;
    const std::string path = SaverPath();
    std::string commandLine = "\"" + path + "\"" + (arguments.empty() ? "" : " " + arguments);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    run.started =
        CreateProcessA(path.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi) != 0;
    if (!run.started) {
        run.startError = GetLastError();
        return run;
    }

    std::set<HWND> seen;
    const ULONGLONG until = GetTickCount64() + kRunLimitMs;
    for (;;) {
        PumpMessages();
        for (HWND w : TopWindowsOf(pi.dwProcessId, true)) {
            if (!seen.insert(w).second)
                continue;
            char caption[256] = {};
            GetWindowTextA(w, caption, sizeof caption);
            if (ClassOf(w) == "#32770" && std::string(caption) == kCaption) {
                run.boxes.push_back(Inspect(w, listener.Messages().size()));
                if (HWND ok = GetDlgItem(w, IDOK))
                    PostMessageA(ok, BM_CLICK, 0, 0);
            } else {
                run.otherWindows.push_back(ClassOf(w) + ": " + caption);
                PostMessageA(w, WM_CLOSE, 0, 0);  // so that the run still ends
            }
        }
        if (WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0) {
            run.ended = true;
            break;
        }
        if (GetTickCount64() > until)
            break;
        MsgWaitForMultipleObjects(1, &pi.hProcess, FALSE, 20, QS_ALLINPUT);
    }
    if (!run.ended) {
        TerminateProcess(pi.hProcess, 99);
        WaitForSingleObject(pi.hProcess, 5000);
    }
    // The saver queued its notification before it ended; one more pass delivers it.
    PumpMessages();
    GetExitCodeProcess(pi.hProcess, &run.exitCode);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    run.lockMessages = listener.Messages();
    return run;
}

// ---- The cases

struct Case {
    const char* name;
    const char* arguments;
    bool vardexRuns;  // "Vdxmu01" exists
    bool lockRuns;    // "Vdxmu02" exists
    std::size_t lockRequests;
    const char* boxText;  // nullptr: no box at all
    Icon icon;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << "[" << c.arguments << "]" << (c.vardexRuns ? " vardex running" : " vardex not running")
        << (c.lockRuns ? ", lock running" : "");
}

const char* const kNotExecuted = "Vardex is not executed !";
const char* const kNothingToConfigure = "Nothing to configure !";

const Case kCases[] = {
    // Run mode asks a running vardex.exe to lock, unless a lock runs; alone it does nothing.
    {"RunLocks", "/s", true, false, 1, nullptr, Icon::None},
    {"RunDuringALockSendsNothing", "/s", true, true, 0, nullptr, Icon::None},
    {"RunWithoutVardexDoesNothing", "/s", false, false, 0, nullptr, Icon::None},
    {"RunUpperCase", "/S", true, false, 1, nullptr, Icon::None},
    {"RunWithMinus", "-s", true, false, 1, nullptr, Icon::None},
    {"RunUpperCaseWithoutVardex", "/S", false, false, 0, nullptr, Icon::None},
    // Preview: a box only when vardex.exe does not run.
    {"PreviewWithoutVardex", "/p 1234", false, false, 0, kNotExecuted, Icon::Error},
    {"PreviewUpperCaseWithoutVardex", "/P 1234", false, false, 0, kNotExecuted, Icon::Error},
    {"PreviewWithVardex", "/p 1234", true, false, 0, nullptr, Icon::None},
    {"PreviewDuringALock", "/p 1234", true, true, 0, nullptr, Icon::None},
    // Settings: a box only when vardex.exe runs, lock or not.
    {"SettingsWithVardex", "/c", true, false, 0, kNothingToConfigure, Icon::Information},
    {"SettingsWithWindowNumber", "/c:1234", true, false, 0, kNothingToConfigure, Icon::Information},
    {"SettingsDuringALock", "/c:1234", true, true, 0, kNothingToConfigure, Icon::Information},
    {"SettingsWithoutVardex", "/c", false, false, 0, nullptr, Icon::None},
    {"SettingsWithWindowNumberWithoutVardex", "/c:1234", false, false, 0, nullptr, Icon::None},
    // Both letters: the request, then the box.
    {"RunAndSettings", "/sc", true, false, 1, kNothingToConfigure, Icon::Information},
    {"RunAndSettingsDuringALock", "/sc", true, true, 0, kNothingToConfigure, Icon::Information},
    {"RunAndSettingsWithoutVardex", "/sc", false, false, 0, nullptr, Icon::None},
    // No argument, or no mode letter.
    {"NoArgumentWithVardex", "", true, false, 0, nullptr, Icon::None},
    {"NoArgumentWithoutVardex", "", false, false, 0, nullptr, Icon::None},
    {"NoLetterWithVardex", "x", true, false, 0, nullptr, Icon::None},
    {"NoLetterWithoutVardex", "x", false, false, 0, nullptr, Icon::None},
    // Only the first argument counts, split as the C runtime splits it.
    {"SecondArgumentIgnored", "x /s", true, false, 0, nullptr, Icon::None},
    {"QuotedFirstArgument", "\"x /s\"", true, false, 1, nullptr, Icon::None},
    // A lock mutex without vardex.exe is not looked at.
    {"LockMutexAloneRun", "/s", false, true, 0, nullptr, Icon::None},
    {"LockMutexAlonePreview", "/p 1234", false, true, 0, kNotExecuted, Icon::Error},
};

class SSVardexRun : public testing::TestWithParam<Case> {};

TEST_P(SSVardexRun, LockRequestsAndBoxes)
{
    const Case& c = GetParam();
    // Another program of the desktop could hold them; then the case would test nothing.
    ASSERT_EQ(OpenMutexA(SYNCHRONIZE, FALSE, "Vdxmu01"), nullptr);
    ASSERT_EQ(OpenMutexA(SYNCHRONIZE, FALSE, "Vdxmu02"), nullptr);
    std::optional<HeldMutex> vardex, lock;
    if (c.vardexRuns) {
        ASSERT_TRUE(vardex.emplace("Vdxmu01").Held());
    }
    if (c.lockRuns) {
        ASSERT_TRUE(lock.emplace("Vdxmu02").Held());
    }
    Listener listener;
    ASSERT_TRUE(listener.Ready());

    const Outcome run = RunSaver(c.arguments, listener);
    ASSERT_TRUE(run.started) << "CreateProcess " << SaverPath() << ": error " << run.startError;
    ASSERT_TRUE(run.ended) << "still running after " << kRunLimitMs << " ms";
    EXPECT_EQ(run.exitCode, 0u);

    EXPECT_EQ(run.lockMessages.size(), c.lockRequests);
    for (const Listener::Received& m : run.lockMessages) {
        EXPECT_EQ(m.wParam, 1u);
        EXPECT_EQ(m.lParam, 0);
    }

    EXPECT_TRUE(run.otherWindows.empty()) << run.otherWindows.front();
    if (!c.boxText) {
        EXPECT_TRUE(run.boxes.empty()) << "box shown: " << run.boxes.front().text;
        return;
    }
    ASSERT_EQ(run.boxes.size(), 1u);
    const Box& box = run.boxes.front();
    EXPECT_EQ(box.text, c.boxText);
    EXPECT_EQ(box.owner, nullptr);
    // Task-modal, not system-modal: the box does not stay above every other window.
    EXPECT_FALSE(box.topmost);
    EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
    EXPECT_EQ(box.okText, "OK");
    EXPECT_EQ(box.icon, c.icon);
    // The request goes out before the box blocks the saver.
    EXPECT_EQ(box.lockMessagesBefore, c.lockRequests);
}

INSTANTIATE_TEST_SUITE_P(Cases, SSVardexRun, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
