#include "platform/win32/console_win32.h"

#include <windows.h>

#include "platform/win32/wide_text.h"

namespace platform {

namespace {

bool Usable(HANDLE h) { return h && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN; }

bool IsConsole(HANDLE h)
{
    DWORD mode = 0;
    return GetConsoleMode(h, &mode) != 0;
}

void Write(HANDLE h, const std::string& text)
{
    if (!h || text.empty())
        return;
    DWORD written = 0;
    if (IsConsole(h)) {
        const std::wstring wide = Wide(text);
        WriteConsoleW(h, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    } else {
        WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    }
}

}  // namespace

ScriptConsole::ScriptConsole()
{
    out_ = GetStdHandle(STD_OUTPUT_HANDLE);
    err_ = GetStdHandle(STD_ERROR_HANDLE);
    in_ = GetStdHandle(STD_INPUT_HANDLE);
    if (Usable(out_) && Usable(err_) && Usable(in_))
        return;
    // Started from a console without redirection: a GUI program gets no handles of it.
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        conout_.Reset(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
        conin_.Reset(CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr));
    }
    if (!Usable(out_))
        out_ = conout_.Get();
    if (!Usable(err_))
        err_ = conout_.Get();
    if (!Usable(in_))
        in_ = conin_.Get();
}

void ScriptConsole::Out(const std::string& text) { Write(out_, text); }

void ScriptConsole::Err(const std::string& text) { Write(err_, text); }

bool ScriptConsole::ReadHidden(const std::string& prompt, std::string& line)
{
    if (!in_ || in_ == INVALID_HANDLE_VALUE)
        return false;
    Err(prompt);
    line.clear();
    DWORD mode = 0;
    if (GetConsoleMode(in_, &mode)) {
        SetConsoleMode(in_, (mode | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT) & ~ENABLE_ECHO_INPUT);
        std::wstring typed;
        wchar_t buffer[256];
        DWORD got = 0;
        bool ended = false;
        while (!ended && ReadConsoleW(in_, buffer, 256, &got, nullptr) && got > 0) {
            typed.append(buffer, got);
            ended = typed.find(L'\n') != std::wstring::npos;
        }
        SetConsoleMode(in_, mode);
        // The line's end was not echoed either.
        Err("\r\n");
        const std::size_t end = typed.find_first_of(L"\r\n");
        if (!ended && typed.empty())
            return false;
        line = Narrow(typed.substr(0, end));
        SecureZeroMemory(&typed[0], typed.size() * sizeof(wchar_t));
        return true;
    }
    // Redirected: one byte at a time, so nothing past the line is taken from the next reader.
    char c = 0;
    DWORD got = 0;
    bool any = false;
    while (ReadFile(in_, &c, 1, &got, nullptr) && got == 1) {
        any = true;
        if (c == '\n')
            break;
        if (c != '\r')
            line += c;
    }
    return any;
}

}  // namespace platform
