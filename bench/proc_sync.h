// Hand-over between a bench running under Wine and the script beside it that reads Linux's
// /proc, which the Windows side cannot attribute to Wine processes itself. The bench writes
// DIR\NAME.ready (one line, a tag for the script) and waits for DIR\NAME.linux, which the
// script writes whole (it renames a finished file) once it has read what it needs.
#pragma once

#include <windows.h>

#include <string>

namespace bench {

inline bool WriteText(const std::string& path, const std::string& text)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr);
    CloseHandle(file);
    return written == text.size();
}

inline bool ReadText(const std::string& path, std::string& text)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    char buffer[256] = "";
    DWORD read = 0;
    ReadFile(file, buffer, sizeof buffer - 1, &read, nullptr);
    CloseHandle(file);
    text.assign(buffer, read);
    return true;
}

// Announces the point and returns the script's answer line; false if none came in time or
// there is no directory to talk through.
inline bool AskScript(const std::string& dir, const std::string& point, const std::string& tag, std::string& answer,
                      DWORD limitMs = 15000)
{
    if (dir.empty() || !WriteText(dir + "\\" + point + ".ready", tag + "\n"))
        return false;
    const std::string path = dir + "\\" + point + ".linux";
    const ULONGLONG until = GetTickCount64() + limitMs;
    while (!(ReadText(path, answer) && answer.find('\n') != std::string::npos)) {
        if (GetTickCount64() > until)
            return false;
        Sleep(5);
    }
    return true;
}

}  // namespace bench
