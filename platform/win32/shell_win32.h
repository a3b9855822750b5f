// What the main window asks of the Windows shell: the screen-saver setting, starting a
// command line, and the help.
#pragma once

#include <windows.h>

#include <string>

namespace platform {

// The full path of this program's file.
std::string ProgramFileName();
// Its directory, with the trailing separator.
std::string ProgramDirectory();

// SystemParametersInfoA SPI_GETSCREENSAVEACTIVE: the call succeeded and a saver is active.
bool ScreenSaverActive();

// WinExec with SW_SHOWNORMAL; the result is not checked.
void RunCommandLine(const std::string& commandLine);

// The help engine on helpFile with this command and data when the file exists; else the
// HTML guide of the same name beside it ("Vardex.hlp" -> "Vardex.html") through the shell.
void ShowHelp(HWND owner, const std::string& helpFile, UINT command, ULONG_PTR data);

}  // namespace platform
