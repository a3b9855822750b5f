// The lock's system controls against the real process token, real windows and real user32,
// with shutdown and setting the clock always replaced by fakes.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "lock/system_controls.h"

namespace {

using lock::CurrentSystemCalls;
using lock::ScopedSystemCalls;
using lock::SystemCalls;

// Exercises the lock's functions for privileges, shutdown, the clock and window activation, and
// checks their effects in the real token, message queue and foreground window. The tested code
// reaches the system through a SystemCalls table: a test copies the current table, replaces the
// entries it wants to watch and puts the copy in force with a ScopedSystemCalls. The fixture
// installs its guard table first, so such copies start with shutdown and clock entries that fail
// the test. Tests share the process token and the recording vectors, which are reset before they
// are used.
enum class Privilege { Absent, Disabled, Enabled };

const char* Name(Privilege p)
{
    return p == Privilege::Enabled ? "enabled" : p == Privilege::Disabled ? "disabled" : "absent";
}

// As the process token holds it, read back with GetTokenInformation.
Privilege TokenPrivilege(const char* name)
{
    // Absent also stands for a failed lookup or a token that cannot be opened, so a test that
    // expects Enabled or Disabled fails in those cases too.
    LUID id;
    if (!LookupPrivilegeValueA(nullptr, name, &id))
        return Privilege::Absent;
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return Privilege::Absent;
    DWORD size = 0;
    // This call has no buffer and is expected to fail; it is made for the size it stores, which
    // the second call needs.
    GetTokenInformation(token, TokenPrivileges, nullptr, 0, &size);
    std::vector<char> buffer(size);
    Privilege result = Privilege::Absent;
    if (GetTokenInformation(token, TokenPrivileges, buffer.data(), size, &size)) {
        const auto* list = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer.data());
        for (DWORD i = 0; i < list->PrivilegeCount; ++i) {
            const LUID_AND_ATTRIBUTES& entry = list->Privileges[i];
            // A LUID is a structure without a comparison operator, so both halves are compared.
            // The enabled bit is masked because SE_PRIVILEGE_ENABLED_BY_DEFAULT can stand beside
            // it: attributes 3 mean enabled, 1 means disabled.
            if (entry.Luid.LowPart == id.LowPart && entry.Luid.HighPart == id.HighPart)
                result = entry.Attributes & SE_PRIVILEGE_ENABLED ? Privilege::Enabled : Privilege::Disabled;
        }
    }
    CloseHandle(token);
    return result;
}

// Every privilege of the token with its attributes, as raw bytes.
std::string TokenPrivilegesSnapshot()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    DWORD size = 0;
    GetTokenInformation(token, TokenPrivileges, nullptr, 0, &size);
    std::string buffer(size, '\0');
    // A failed query gives the same empty string as a token that cannot be opened, so callers must
    // check for it before they compare two snapshots.
    if (!GetTokenInformation(token, TokenPrivileges, &buffer[0], size, &size))
        buffer.clear();
    CloseHandle(token);
    return buffer;
}

struct TimeChange {
    WPARAM wParam;
    LPARAM lParam;
};
// Filled by TestWindowProc while this thread handles messages, so a test has to call Pump before
// it looks here.
std::vector<TimeChange> timeChanges;

LRESULT CALLBACK TestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMECHANGE)
        timeChanges.push_back({wParam, lParam});
    return DefWindowProcA(window, message, wParam, lParam);
}

// Handles what is waiting and returns once the queue is empty, where a GetMessage loop would
// block.
void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

HWND MakeWindow(const char* title, int x, bool visible)
{
    // The initializer of the static runs once per process; registering the same class name again
    // would fail.
    static const ATOM windowClass = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = TestWindowProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = "VardexSystemControlsTest";
        return RegisterClassA(&wc);
    }();
    EXPECT_NE(windowClass, 0);
    HWND window = CreateWindowExA(0, "VardexSystemControlsTest", title, WS_OVERLAPPEDWINDOW, x, 40, 240, 160, nullptr,
                                  nullptr, GetModuleHandleA(nullptr), nullptr);
    EXPECT_NE(window, nullptr);
    if (visible)
        ShowWindow(window, SW_SHOWNORMAL);
    // Handles the messages of creating and showing the window here, so that they do not turn up in
    // the middle of a test.
    Pump();
    return window;
}

// Two visible windows for the activation tests, made once: without a window manager Wine
// waits 2 s for each visible window it hides or destroys, so the process end takes them.
struct TwoWindows {
    HWND a;
    HWND b;
};
const TwoWindows& VisibleWindows()
{
    // Made at the first call, A before B. The windows are 240 wide and start at 0 and 300, so they
    // do not overlap.
    static const TwoWindows windows{MakeWindow("A", 0, true), MakeWindow("B", 300, true)};
    return windows;
}

// No test may reach the real shutdown or clock: they fail loudly unless a test puts fakes in.
class SystemControls : public ::testing::Test {
protected:
    static SystemCalls Guarded()
    {
        // Starting from the table in force leaves the other entries as they are. Both guards
        // return false, so the tested code goes on as after a refusal.
        SystemCalls calls = CurrentSystemCalls();
        calls.exitWindows = [](std::uint32_t) {
            ADD_FAILURE() << "the real ExitWindowsEx was about to be called";
            return false;
        };
        calls.setSystemTime = [](const platform::SystemTime&) {
            ADD_FAILURE() << "the real SetSystemTime was about to be called";
            return false;
        };
        return calls;
    }

    void SetUp() override
    {
        timeChanges.clear();
        // Both privileges start out disabled, so that an enabled one seen later is the work of the
        // code under test.
        ASSERT_TRUE(platform::EnablePrivilege("SeShutdownPrivilege", false));
        ASSERT_TRUE(platform::EnablePrivilege("SeSystemtimePrivilege", false));
    }

    // Built before SetUp and destroyed after the test body, so it outlives each ScopedSystemCalls
    // a test makes for itself.
    ScopedSystemCalls guard_{Guarded()};
};

// ---- SetPrivilege -----------------------------------------------------------------------

TEST_F(SystemControls, SetPrivilegeEnablesAndDisablesInTheRealToken)
{
    for (const char* name : {"SeShutdownPrivilege", "SeSystemtimePrivilege"}) {
        lock::SetPrivilege(name, lock::PrivilegeState::Enabled);
        EXPECT_EQ(TokenPrivilege(name), Privilege::Enabled) << name;
        // SetPrivilege sets a state and does not toggle it, so repeating a call must change
        // nothing.
        lock::SetPrivilege(name, lock::PrivilegeState::Enabled);  // again: stays enabled
        EXPECT_EQ(TokenPrivilege(name), Privilege::Enabled) << name;
        lock::SetPrivilege(name, lock::PrivilegeState::Disabled);
        EXPECT_EQ(TokenPrivilege(name), Privilege::Disabled) << name;
    }
}

TEST_F(SystemControls, SetPrivilegeWithAnUnknownNameChangesNothing)
{
    // Gives the snapshot an enabled privilege, which a stray disable would visibly change.
    lock::SetPrivilege("SeShutdownPrivilege", lock::PrivilegeState::Enabled);
    const std::string before = TokenPrivilegesSnapshot();
    // Two failed snapshots would both be empty and compare equal, so the first must hold data.
    ASSERT_FALSE(before.empty());
    for (const char* name : {"SeNoSuchPrivilege", "", "shutdown"}) {
        for (const bool enable : {true, false}) {
            // EnablePrivilege reports the unknown name by returning false. For SetPrivilege the
            // test has only the snapshot to go by, taken after both have run.
            EXPECT_FALSE(platform::EnablePrivilege(name, enable)) << '"' << name << '"';
            lock::SetPrivilege(name, enable ? lock::PrivilegeState::Enabled : lock::PrivilegeState::Disabled);
            EXPECT_EQ(TokenPrivilegesSnapshot(), before) << '"' << name << '"';
        }
    }
    lock::SetPrivilege("SeShutdownPrivilege", lock::PrivilegeState::Disabled);
}

// ---- ShutdownWindows --------------------------------------------------------------------

TEST_F(SystemControls, ShutdownHoldsThePrivilegeForTheCallOnlyWhateverItReturns)
{
    // The refused shutdown matters as much as the accepted one: the privilege has to be given up
    // on that path too.
    for (const bool shutdownSucceeds : {false, true}) {
        SCOPED_TRACE(shutdownSucceeds ? "shutdown accepted" : "shutdown refused");
        std::vector<std::string> calls;
        Privilege during = Privilege::Absent;
        SystemCalls fakes = CurrentSystemCalls();
        // Records the request and then carries it out in the real token, so that both the order of
        // calls and the resulting state can be checked.
        fakes.adjustPrivilege = [&](const std::string& name, bool enable) {
            calls.push_back((enable ? "enable " : "disable ") + name);
            return platform::EnablePrivilege(name, enable);
        };
        fakes.exitWindows = [&](std::uint32_t flags) {
            calls.push_back("ExitWindowsEx " + std::to_string(flags));
            // Read inside the fake because the privilege is held only around this call; once
            // ShutdownWindows returns it is disabled again.
            during = TokenPrivilege("SeShutdownPrivilege");
            return shutdownSucceeds;
        };
        ScopedSystemCalls scope(fakes);

        EXPECT_EQ(lock::ShutdownWindows(EWX_SHUTDOWN | EWX_FORCE), shutdownSucceeds);

        // EWX_SHUTDOWN is 1 and EWX_FORCE is 4, so flags passed on unchanged are recorded as 5.
        EXPECT_EQ(calls, (std::vector<std::string>{"enable SeShutdownPrivilege", "ExitWindowsEx 5",
                                                   "disable SeShutdownPrivilege"}));
        EXPECT_EQ(during, Privilege::Enabled) << Name(during);
        EXPECT_EQ(TokenPrivilege("SeShutdownPrivilege"), Privilege::Disabled);
    }
}

// ---- SetSystemClock ---------------------------------------------------------------------

constexpr double kTicksPerDay = 864000000000.0;  // 100 ns units

std::int64_t Ticks(const SYSTEMTIME& time)
{
    FILETIME file;
    EXPECT_TRUE(SystemTimeToFileTime(&time, &file));
    // The halves are joined as unsigned numbers, so a high half of 1 and a low half of 0 give
    // 4294967296. The signed result lets callers subtract times and add negative biases.
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(file.dwHighDateTime) << 32) | file.dwLowDateTime);
}

SYSTEMTIME FromTicks(std::int64_t ticks)
{
    FILETIME file;
    // The reverse of Ticks: the cast keeps the low 32 bits and the shift brings down the high
    // ones, so 4294967297 splits into 1 and 1.
    file.dwLowDateTime = static_cast<DWORD>(ticks);
    file.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(ticks) >> 32);
    SYSTEMTIME time{};
    // This also fills in the weekday, which At leaves at 0, so times that come from here can be
    // compared with it included.
    EXPECT_TRUE(FileTimeToSystemTime(&file, &time));
    return time;
}

SYSTEMTIME At(WORD y, WORD mo, WORD d, WORD h, WORD mi, WORD s, WORD ms)
{
    SYSTEMTIME t{};
    t.wYear = y;
    t.wMonth = mo;
    t.wDay = d;
    t.wHour = h;
    t.wMinute = mi;
    t.wSecond = s;
    t.wMilliseconds = ms;
    return t;
}

// Days since 1899-12-30, from the system's own file-time arithmetic.
double DateTime(const SYSTEMTIME& local) { return (Ticks(local) - Ticks(At(1899, 12, 30, 0, 0, 0, 0))) / kTicksPerDay; }

// Times are compared in this form: it covers each field down to the milliseconds and the weekday,
// and a failure can be read at once.
std::string Text(const SYSTEMTIME& t)
{
    char text[64];
    wsprintfA(text, "%04u-%02u-%02u %02u:%02u:%02u.%03u dow %u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
              t.wSecond, t.wMilliseconds, t.wDayOfWeek);
    return text;
}

std::string Text(const platform::SystemTime& t)
{
    // The order is that of SYSTEMTIME's members, where the weekday stands between month and day.
    SYSTEMTIME s{t.year, t.month, t.dayOfWeek, t.day, t.hour, t.minute, t.second, t.milliseconds};
    return Text(s);
}

// Minutes to add to local time to get universal time in the zone as it is now.
long CurrentBias()
{
    TIME_ZONE_INFORMATION zone;
    // The return value tells which extra bias applies now, on top of Bias. With a Bias of -60 and
    // a DaylightBias of -60, summer time gives -120.
    const DWORD state = GetTimeZoneInformation(&zone);
    if (state == TIME_ZONE_ID_DAYLIGHT)
        return zone.Bias + zone.DaylightBias;
    if (state == TIME_ZONE_ID_STANDARD)
        return zone.Bias + zone.StandardBias;
    // Reached for a zone without daylight saving time, where Bias is the whole difference.
    return zone.Bias;
}

// Runs SetSystemClock with a fake SetSystemTime and reports what it was given and in which order.
struct ClockRun {
    std::vector<std::string> calls;
    std::vector<platform::SystemTime> given;
    Privilege during = Privilege::Absent;
};

ClockRun RunSetSystemClock(double local, bool setSucceeds, HWND window)
{
    ClockRun run;
    SystemCalls fakes = CurrentSystemCalls();
    fakes.adjustPrivilege = [&](const std::string& name, bool enable) {
        std::string call = (enable ? "enable " : "disable ") + name;
        MSG queued;
        // A WM_TIMECHANGE already waiting when the privilege is dropped proves that the
        // announcement came first. PM_NOREMOVE leaves it for Pump to deliver and count. Only a
        // posted message can be found this way; a sent one goes straight to the window procedure.
        // A null window widens the search to the whole thread.
        if (!enable && PeekMessageA(&queued, window, WM_TIMECHANGE, WM_TIMECHANGE, PM_NOREMOVE))
            call += " after WM_TIMECHANGE";
        run.calls.push_back(call);
        return platform::EnablePrivilege(name, enable);
    };
    fakes.setSystemTime = [&](const platform::SystemTime& universal) {
        run.calls.push_back("SetSystemTime");
        run.given.push_back(universal);
        // Taken during the call, because RunSetSystemClock returns only after the privilege has
        // been dropped again.
        run.during = TokenPrivilege("SeSystemtimePrivilege");
        return setSucceeds;
    };
    ScopedSystemCalls scope(fakes);
    lock::SetSystemClock(local);
    return run;
}

TEST_F(SystemControls, SetSystemClockGivesTheUniversalTimeAndAnnouncesOnlyASuccess)
{
    const HWND window = MakeWindow("time change listener", 0, false);  // hidden windows get broadcasts too
    const long bias = CurrentBias();
    RecordProperty("bias", static_cast<int>(bias));
    const SYSTEMTIME locals[] = {
        At(2026, 7, 15, 12, 0, 30, 250),
        At(2026, 1, 1, 0, 30, 0, 0),     // a zone east of universal time goes back a year
        At(2025, 12, 31, 23, 30, 0, 0),  // a zone to the west goes on into the next
        At(2024, 2, 29, 23, 59, 59, 999),
        At(2024, 3, 1, 1, 0, 0, 1),
    };
    for (const SYSTEMTIME& local : locals) {
        // A minute is 60 times 10,000,000 ticks. With a bias of -120, 2026-01-01 00:30 is expected
        // as 2025-12-31 22:30.
        const SYSTEMTIME expected = FromTicks(Ticks(local) + bias * 600000000LL);
        for (const bool setSucceeds : {true, false}) {
            SCOPED_TRACE(Text(local) + (setSucceeds ? ", set" : ", refused"));
            // SetUp clears the list once per test, but each run here has to be counted alone.
            timeChanges.clear();

            const ClockRun run = RunSetSystemClock(DateTime(local), setSucceeds, window);
            // Delivers the posted announcement to TestWindowProc; without this the list would be
            // empty even after a success.
            Pump();

            ASSERT_EQ(run.given.size(), 1u);
            // The time travels as a double counting days. At about 46000 days neighbouring values
            // lie some 0.6 microseconds apart, so the milliseconds survive only if they are
            // rounded and not cut off.
            EXPECT_EQ(Text(run.given[0]), Text(expected)) << "bias " << bias;
            EXPECT_EQ(run.during, Privilege::Enabled) << Name(run.during);
            EXPECT_EQ(TokenPrivilege("SeSystemtimePrivilege"), Privilege::Disabled);
            if (setSucceeds) {
                EXPECT_EQ(run.calls, (std::vector<std::string>{"enable SeSystemtimePrivilege", "SetSystemTime",
                                                               "disable SeSystemtimePrivilege after WM_TIMECHANGE"}));
                ASSERT_EQ(timeChanges.size(), 1u);
                EXPECT_EQ(timeChanges[0].wParam, 0u);
                EXPECT_EQ(timeChanges[0].lParam, 0);
            } else {
                EXPECT_EQ(run.calls, (std::vector<std::string>{"enable SeSystemtimePrivilege", "SetSystemTime",
                                                               "disable SeSystemtimePrivilege"}));
                EXPECT_TRUE(timeChanges.empty());
            }
        }
    }
    // Left alive, the listener would go on recording time changes during later tests. It was never
    // shown, so destroying it costs no wait.
    DestroyWindow(window);
}

// The point of it all: afterwards the clock, read as local time, shows what was asked for.
// Checked for today, whose daylight saving state is the zone's current one.
TEST_F(SystemControls, SetSystemClockMakesTheClockReadTheGivenLocalTimeToday)
{
    SYSTEMTIME local;
    GetLocalTime(&local);
    // The date and weekday stay as GetLocalTime gave them; a fixed time around midday keeps clear
    // of midnight and of the night hours in which zones usually change their clocks.
    local.wHour = 12;
    local.wMinute = 34;
    local.wSecond = 56;
    local.wMilliseconds = 789;

    // A refusal is enough here: the fake has recorded the time by then, and no announcement goes
    // out to other windows.
    const ClockRun run = RunSetSystemClock(DateTime(local), false, nullptr);

    ASSERT_EQ(run.given.size(), 1u);
    const platform::SystemTime& u = run.given[0];
    SYSTEMTIME universal{u.year, u.month, u.dayOfWeek, u.day, u.hour, u.minute, u.second, u.milliseconds};
    SYSTEMTIME reads{};
    // The null zone means the one in force. Windows does the conversion back, so this check does
    // not lean on CurrentBias.
    ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &universal, &reads));
    EXPECT_EQ(Text(reads), Text(local));
}

// The clock tests run again under TZ=<a zone away from universal time>; make sure Wine took it.
TEST_F(SystemControls, SetSystemClockRunsInTheZoneTheEnvironmentNames)
{
    const char* tz = std::getenv("TZ");
    if (!tz)
        GTEST_SKIP() << "no TZ: Wine follows the host's zone";
    TIME_ZONE_INFORMATION zone;
    const DWORD state = GetTimeZoneInformation(&zone);
    RecordProperty("TZ", tz);
    RecordProperty("state", static_cast<int>(state));
    // With a bias of 0 local and universal time are the same, and the other clock tests could not
    // notice a missing conversion. TZ must therefore name a zone that differs from universal time
    // on the day of the run.
    EXPECT_NE(CurrentBias(), 0) << "TZ=" << tz << " state " << state << " bias " << zone.Bias;
}

// ---- ActivateWindow ---------------------------------------------------------------------

struct SwitchCall {
    HWND window;
    BOOL altTab;
};
// Global, like the pointer below it, because the replacement is a plain WINAPI function and cannot
// capture a test's local variables.
std::vector<SwitchCall> switchCalls;
FARPROC realSwitchToThisWindow = nullptr;

void WINAPI RecordingSwitchToThisWindow(HWND window, BOOL altTab)
{
    switchCalls.push_back({window, altTab});
    // The real function still runs, so the foreground window truly changes. The detour through
    // void (*)() is the generic function pointer type, which compilers accept in such casts
    // without a warning about mismatched signatures.
    reinterpret_cast<void(WINAPI*)(HWND, BOOL)>(reinterpret_cast<void (*)()>(realSwitchToThisWindow))(window, altTab);
}

TEST_F(SystemControls, ActivateWindowUsesSwitchToThisWindowWhenUser32HasItElseSetForegroundWindow)
{
    const HMODULE user32 = GetModuleHandleA("user32.dll");
    realSwitchToThisWindow = GetProcAddress(user32, "SwitchToThisWindow");
    // Stops here because the recording function calls this pointer without checking it.
    ASSERT_NE(realSwitchToThisWindow, nullptr) << "this user32 has no SwitchToThisWindow to wrap";
    const HWND a = VisibleWindows().a;
    const HWND b = VisibleWindows().b;

    // present decides whether the lookup yields the recording function or null. In the last case
    // altTab has no effect to check, since SetForegroundWindow takes nothing but the window.
    const struct {
        const char* what;
        bool present;
        bool altTab;
    } cases[] = {
        {"SwitchToThisWindow, Alt+Tab", true, true},
        {"SwitchToThisWindow, no Alt+Tab", true, false},
        {"no SwitchToThisWindow", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        switchCalls.clear();
        std::vector<std::string> loaded, looked;
        std::vector<platform::LibraryHandle> handed, freed;
        SystemCalls fakes = CurrentSystemCalls();
        fakes.loadLibrary = [&](const std::string& name) {
            loaded.push_back(name);
            return platform::LoadLibraryByName(name);
        };
        fakes.findFunction = [&](platform::LibraryHandle library, const std::string& name) -> platform::ProcAddress {
            handed.push_back(library);
            looked.push_back(name);
            return c.present ? reinterpret_cast<platform::ProcAddress>(RecordingSwitchToThisWindow) : nullptr;
        };
        fakes.freeLibrary = [&](platform::LibraryHandle library) {
            freed.push_back(library);
            // Balances the real load above, so user32's reference count ends where it began.
            platform::FreeLibraryHandle(library);
        };
        ScopedSystemCalls scope(fakes);

        // A may already be in front when a case starts, but the steps to B and back to A cannot
        // pass unless the foreground really moves.
        for (const HWND target : {a, b, a}) {
            lock::ActivateWindow(target, c.altTab ? lock::WindowSwitch::AsAltTab : lock::WindowSwitch::Plain);
            Pump();
            EXPECT_EQ(GetForegroundWindow(), target) << (target == a ? "A" : "B");
        }

        // Three activations give three loads and three lookups: the function is looked for anew
        // each time and not remembered.
        EXPECT_EQ(loaded, std::vector<std::string>(3, "USER32.DLL"));
        EXPECT_EQ(looked, std::vector<std::string>(3, "SwitchToThisWindow"));
        // Loading a module that is already in the process returns its existing handle, hence the
        // same value as from GetModuleHandleA.
        EXPECT_EQ(handed, std::vector<platform::LibraryHandle>(3, user32));
        EXPECT_EQ(freed, handed);
        if (c.present) {
            // Stops the test before the indexing below could run past the end.
            ASSERT_EQ(switchCalls.size(), 3u);
            EXPECT_EQ(switchCalls[0].window, a);
            EXPECT_EQ(switchCalls[1].window, b);
            EXPECT_EQ(switchCalls[2].window, a);
            for (const SwitchCall& call : switchCalls)
                EXPECT_EQ(call.altTab, c.altTab ? TRUE : FALSE);
        } else {
            EXPECT_TRUE(switchCalls.empty());
        }
    }
}

TEST_F(SystemControls, ActivateWindowDoesNothingWhenUser32CannotBeLoaded)
{
    const HWND a = VisibleWindows().a;
    const HWND b = VisibleWindows().b;
    // B goes in front first, so that an activation of A would show.
    SetForegroundWindow(b);
    Pump();
    ASSERT_EQ(GetForegroundWindow(), b);

    int lookedUp = 0, freed = 0;
    SystemCalls fakes = CurrentSystemCalls();
    fakes.loadLibrary = [](const std::string&) -> platform::LibraryHandle { return nullptr; };
    fakes.findFunction = [&](platform::LibraryHandle, const std::string&) -> platform::ProcAddress {
        ++lookedUp;
        return nullptr;
    };
    fakes.freeLibrary = [&](platform::LibraryHandle) { ++freed; };
    ScopedSystemCalls scope(fakes);

    lock::ActivateWindow(a, lock::WindowSwitch::AsAltTab);
    Pump();

    // A library that fails to load is treated differently from a missing function: there is no
    // fall back to SetForegroundWindow, and B stays in front.
    EXPECT_EQ(GetForegroundWindow(), b);
    // The null handle must not be passed on, neither to the lookup nor to the release.
    EXPECT_EQ(lookedUp, 0);
    EXPECT_EQ(freed, 0);
}

}  // namespace
