// The names other programs find Vardex by: vardex.exe, SSVardex.scr, VardexService.exe, the
// setup programs and anyone looking from outside. Changing one breaks a peer.
#pragma once

namespace names {

// Mutexes.
inline constexpr char kInstanceMutex[] = "Vdxmu01";  // held while vardex.exe runs
inline constexpr char kLockMutex[] = "Vdxmu02";      // held while a lock runs, for the screen saver

// Registered window messages.
inline constexpr char kLockMessage[] = "Vdxms01";  // wParam: what to do (lock, show, about)
inline constexpr char kTrayIconMessage[] = "VardexTrayIconMessage";

// Window classes and the title of vardex.exe's windows.
inline constexpr char kFormClass[] = "VardexForm";
inline constexpr char kApplicationClass[] = "VardexApplication";
inline constexpr char kLockScreenClass[] = "TVardexForm";
// The lock screen's scrolling text, which the escape tests look for under the lock.
inline constexpr char kScrollingTextPanelClass[] = "VardexSecretPanel";
inline constexpr char kWindowTitle[] = "Vardex";
// The working hours' warning in front of everything, its text the window's text.
inline constexpr char kNoticeClass[] = "VardexNotice";
// Another program's window that must be gone before ours appear.
inline constexpr char kForeignWindowClass[] = "Qorvinshade";

// Files beside the program or in the data folder.
inline constexpr char kSettingsFile[] = "Vardex.dat";

// The service, its pipes (the session pipe's name ends in the session's number) and the
// folder of the common application data where it keeps the settings and the logs.
inline constexpr char kServiceName[] = "VardexService";
inline constexpr char kSettingsPipe[] = "\\\\.\\pipe\\VardexSettings";
inline constexpr char kSessionPipePrefix[] = "\\\\.\\pipe\\VardexService-";
inline constexpr char kDataFolder[] = "Vardex";
// The service's records in the Application event log come from this source.
inline constexpr char kEventSource[] = "Vardex";
// The command word the service starts vardex.exe with: such a copy takes its start order from
// the pipe of the process that started it, and locks at once without a valid one.
inline constexpr char kServiceStartWord[] = "Service";

}  // namespace names
