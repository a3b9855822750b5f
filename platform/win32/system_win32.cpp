#include <windows.h>
#include <mmsystem.h>
#include <shellapi.h>
#include <wtsapi32.h>

#include <utility>

#include "platform/win32/handles.h"
#include "platform/win32/system_time_win32.h"
#include "platform/win32/system_win32.h"
#include "platform/win32/wide_text.h"

namespace platform {

bool EnablePrivilege(const std::string& name, bool enable)
{
    HANDLE opened = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &opened))
        return false;
    const OwnedHandle token(opened);
    bool done = false;
    LUID id;
    if (LookupPrivilegeValueW(nullptr, Wide(name).c_str(), &id)) {
        TOKEN_PRIVILEGES state{};
        state.PrivilegeCount = 1;
        state.Privileges[0].Luid = id;
        state.Privileges[0].Attributes = enable ? SE_PRIVILEGE_ENABLED : 0;
        TOKEN_PRIVILEGES previous{};
        static_assert(sizeof previous == 16, "one privilege entry");
        DWORD previousLength = 0;
        // Success with ERROR_NOT_ALL_ASSIGNED means the token does not hold the privilege.
        done = AdjustTokenPrivileges(token.Get(), FALSE, &state, sizeof previous, &previous, &previousLength) &&
               GetLastError() == ERROR_SUCCESS;
    }
    return done;
}

TimeZoneBiases ReadTimeZone()
{
    TIME_ZONE_INFORMATION info{};
    TimeZoneBiases zone;
    switch (GetTimeZoneInformation(&info)) {
    case TIME_ZONE_ID_STANDARD: zone.state = TimeZoneState::Standard; break;
    case TIME_ZONE_ID_DAYLIGHT: zone.state = TimeZoneState::Daylight; break;
    case TIME_ZONE_ID_INVALID: return zone;  // nothing read: no offset at all rather than garbage
    default: zone.state = TimeZoneState::Unknown; break;
    }
    zone.bias = static_cast<int>(info.Bias);
    zone.standardBias = static_cast<int>(info.StandardBias);
    zone.daylightBias = static_cast<int>(info.DaylightBias);
    return zone;
}

bool SetSystemTimeUtc(const SystemTime& universal)
{
    const SYSTEMTIME time = ToWindowsTime(universal);
    return SetSystemTime(&time) != FALSE;
}

bool BroadcastTimeChange()
{
    // HWND_BROADCAST (0xFFFF) is the documented broadcast handle. (HWND)-1 works as one too
    // in Wine and ReactOS, but no documentation promises it.
    return PostMessageW(HWND_BROADCAST, WM_TIMECHANGE, 0, 0) != FALSE;
}

bool OtherSessionsLoggedOn()
{
    DWORD own = 0;
    if (!ProcessIdToSessionId(GetCurrentProcessId(), &own))
        return false;
    WTS_SESSION_INFOW* list = nullptr;
    DWORD count = 0;
    if (!WTSEnumerateSessionsW(WTS_CURRENT_SERVER_HANDLE, 0, 1, &list, &count))
        return false;
    const OwnedWtsMemory held(list);
    for (DWORD i = 0; i < count; ++i) {
        const WTS_SESSION_INFOW& session = list[i];
        if (session.SessionId == own || session.SessionId == 0)
            continue;
        if (session.State != WTSActive && session.State != WTSConnected && session.State != WTSDisconnected)
            continue;
        wchar_t* user = nullptr;
        DWORD bytes = 0;
        if (!WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, session.SessionId, WTSUserName, &user, &bytes))
            continue;
        const OwnedWtsMemory name(user);
        if (user && *user)
            return true;
    }
    return false;
}

bool ExitWindowsWithFlags(std::uint32_t flags) { return ExitWindowsEx(flags, 0) != FALSE; }

LibraryHandle LoadLibraryByName(const std::string& name) { return LoadLibraryW(Wide(name).c_str()); }

LibraryHandle SystemLibrary(const char* name)
{
    HMODULE library = LoadLibraryExW(Wide(name).c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    // Windows 7 without KB2533623 knows no LOAD_LIBRARY_SEARCH_* flag: name the folder.
    if (!library && GetLastError() == ERROR_INVALID_PARAMETER) {
        wchar_t folder[MAX_PATH];
        const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
        if (length > 0 && length < MAX_PATH)
            library = LoadLibraryW((std::wstring(folder, length) + L'\\' + Wide(name)).c_str());
    }
    return library;
}

ProcAddress FindFunction(LibraryHandle library, const std::string& name)
{
    // FARPROC to void (*)() and back is the cast the language leaves exact.
    return reinterpret_cast<ProcAddress>(GetProcAddress(library, name.c_str()));
}

void FreeLibraryHandle(LibraryHandle library) { FreeLibrary(library); }

void CallSwitchToThisWindow(ProcAddress switchToThisWindow, WindowHandle window, bool altTab)
{
    using SwitchToThisWindowFn = void(WINAPI*)(HWND, BOOL);
    reinterpret_cast<SwitchToThisWindowFn>(switchToThisWindow)(window, altTab ? TRUE : FALSE);
}

bool SetForeground(WindowHandle window) { return SetForegroundWindow(window) != FALSE; }

static_assert(kSoundAsync == SND_ASYNC && kSoundNoStop == SND_NOSTOP, "sndPlaySound flags");

bool PlaySoundFile(const std::string& file, std::uint32_t flags)
{
    using SndPlaySoundFn = BOOL(WINAPI*)(LPCWSTR, UINT);
    static const auto play = [] {
        LibraryHandle winmm = SystemLibrary("winmm.dll");
        return winmm ? reinterpret_cast<SndPlaySoundFn>(FindFunction(winmm, "sndPlaySoundW")) : nullptr;
    }();
    return play && play(Wide(file).c_str(), flags) != FALSE;
}

bool PostMonitorPower(WindowHandle window, std::int32_t mode)
{
    return PostMessageW(window, WM_SYSCOMMAND, SC_MONITORPOWER, static_cast<LPARAM>(mode)) != FALSE;
}

namespace {

void ShellOpen(const std::string& target)
{
    ShellExecuteW(GetDesktopWindow(), L"open", Wide(target).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

ShellOpenFunction& ShellOpenCall()
{
    static ShellOpenFunction call = ShellOpen;
    return call;
}

}  // namespace

void OpenWithShell(const std::string& target)
{
    if (const ShellOpenFunction& call = ShellOpenCall())
        call(target);
}

ShellOpenFunction SetShellOpenFunction(ShellOpenFunction function)
{
    return std::exchange(ShellOpenCall(), std::move(function));
}

bool RenameFile(const std::string& from, const std::string& to)
{
    return MoveFileW(Wide(from).c_str(), Wide(to).c_str()) != FALSE;
}

int ShowMessageBox(const std::string& text, const std::string& caption, std::uint32_t flags)
{
    return MessageBoxW(nullptr, Wide(text).c_str(), Wide(caption).c_str(), flags);
}

}  // namespace platform
