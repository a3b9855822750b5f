#include "platform/win32/shell_win32.h"

#include "platform/win32/system_win32.h"

namespace platform {

std::string ProgramFileName()
{
    char path[MAX_PATH] = "";
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::string(path, length);
}

std::string ProgramDirectory()
{
    std::string path = ProgramFileName();
    path.erase(path.find_last_of("\\/:") + 1);
    return path;
}

bool ScreenSaverActive()
{
    BOOL active = FALSE;
    return SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &active, 0) && active;
}

void RunCommandLine(const std::string& commandLine) { WinExec(commandLine.c_str(), SW_SHOWNORMAL); }

void ShowHelp(HWND owner, const std::string& helpFile, UINT command, ULONG_PTR data)
{
    // The help engine is gone from current Windows, and no help compiler builds for it:
    // the guide ships as a web page, used whenever the help file is absent.
    if (GetFileAttributesA(helpFile.c_str()) != INVALID_FILE_ATTRIBUTES) {
        WinHelpA(owner, helpFile.c_str(), command, data);
        return;
    }
    std::string guide = helpFile;
    const auto dot = guide.find_last_of('.');
    guide = (dot == std::string::npos ? guide : guide.substr(0, dot)) + ".html";
    OpenWithShell(guide);
}

}  // namespace platform
