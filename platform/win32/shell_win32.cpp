#include "platform/win32/shell_win32.h"

#include "platform/win32/system_win32.h"
#include "platform/win32/wide_text.h"

namespace platform {

std::string ProgramFileName()
{
    // Long enough for a path in a deep folder; cut short, the call is made again with more room.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (length < path.size() || path.size() >= 32768) {
            path.resize(length);
            return Narrow(path);
        }
        path.resize(path.size() * 2);
    }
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
    return SystemParametersInfoW(SPI_GETSCREENSAVEACTIVE, 0, &active, 0) && active;
}

void RunCommandLine(const std::string& commandLine) { WinExec(commandLine.c_str(), SW_SHOWNORMAL); }

void ShowHelp(HWND owner, const std::string& helpFile, UINT command, ULONG_PTR data)
{
    // The help engine is gone from current Windows, and no help compiler builds for it:
    // the guide ships as a web page, used whenever the help file is absent.
    const std::wstring wideHelpFile = Wide(helpFile);
    if (GetFileAttributesW(wideHelpFile.c_str()) != INVALID_FILE_ATTRIBUTES) {
        WinHelpW(owner, wideHelpFile.c_str(), command, data);
        return;
    }
    std::string guide = helpFile;
    const auto dot = guide.find_last_of('.');
    guide = (dot == std::string::npos ? guide : guide.substr(0, dot)) + ".html";
    OpenWithShell(guide);
}

}  // namespace platform
