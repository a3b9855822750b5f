// The system operations the lock needs: privileges, time zone, clock, shutdown, window
// activation. Handles are the <windows.h> types, declared here without the header.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/system_time.h"

struct HWND__;
struct HINSTANCE__;

namespace platform {

using WindowHandle = HWND__*;        // HWND
using LibraryHandle = HINSTANCE__*;  // HMODULE
using ProcAddress = void (*)();      // what GetProcAddress found, before the cast to its type

// Enables or disables one named privilege of the process token. True only when the token
// now has it that way; false when the token, the name or the adjustment failed.
bool EnablePrivilege(const std::string& name, bool enable);

TimeZoneBiases ReadTimeZone();

// SetSystemTime: the record is universal time.
bool SetSystemTimeUtc(const SystemTime& universal);

// Posts WM_TIMECHANGE (0, 0) to every top-level window.
bool BroadcastTimeChange();

// A session other than this process's has a user logged on (active, connected or
// disconnected): fast user switching.
bool OtherSessionsLoggedOn();

// ExitWindowsEx(flags, 0).
bool ExitWindowsWithFlags(std::uint32_t flags);

LibraryHandle LoadLibraryByName(const std::string& name);
// A DLL of the system folder only (never one planted beside the program), loaded at the first
// call and kept: for DLLs that cost memory from their load on (CNG starts a TLS library, the
// sound DLL its codecs) and that an idle program never uses. Null when it cannot be loaded.
LibraryHandle SystemLibrary(const char* name);
ProcAddress FindFunction(LibraryHandle library, const std::string& name);
void FreeLibraryHandle(LibraryHandle library);

// Calls a SwitchToThisWindow found by FindFunction.
void CallSwitchToThisWindow(ProcAddress switchToThisWindow, WindowHandle window, bool altTab);

bool SetForeground(WindowHandle window);

// sndPlaySoundW(file, flags): SND_ASYNC 0x01, SND_NOSTOP 0x10. Without SND_NODEFAULT a
// missing file plays the system's default sound.
constexpr std::uint32_t kSoundAsync = 0x01;
constexpr std::uint32_t kSoundNoStop = 0x10;
bool PlaySoundFile(const std::string& file, std::uint32_t flags);

// Posts WM_SYSCOMMAND SC_MONITORPOWER with this lParam (-1 on, 1 low power, 2 off, 0 blank)
// to the window, whose default handling sets the monitor's state.
bool PostMonitorPower(WindowHandle window, std::int32_t mode);

// ShellExecuteW(GetDesktopWindow(), "open", target, no parameters, no directory,
// SW_SHOWNORMAL); a target nothing can open is not reported.
void OpenWithShell(const std::string& target);
// The call OpenWithShell makes; tests put their own in, since under Wine an address may start a
// browser. Returns the function it replaces.
using ShellOpenFunction = std::function<void(const std::string& target)>;
ShellOpenFunction SetShellOpenFunction(ShellOpenFunction function);

// MoveFileA: fails when the target exists.
bool RenameFile(const std::string& from, const std::string& to);

// MessageBoxA without an owner window.
int ShowMessageBox(const std::string& text, const std::string& caption, std::uint32_t flags);

}  // namespace platform
