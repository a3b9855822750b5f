// Keyboard input as a user gives it, and the top-level windows of another process (Windows
// test programs only).
#pragma once

#include <windows.h>

#include <vector>

// One key going down or up, through the system's input queue like a real key.
inline INPUT KeyInput(WORD virtualKey, bool up)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return input;
}

inline void SendKey(WORD virtualKey, bool up)
{
    INPUT input = KeyInput(virtualKey, up);
    SendInput(1, &input, sizeof input);
}

// The process's top-level windows, the shown ones only if asked.
inline std::vector<HWND> TopWindowsOf(DWORD process, bool shownOnly = false)
{
    struct Search {
        DWORD process;
        bool shownOnly;
        std::vector<HWND> found;
    } search{process, shownOnly, {}};
    EnumWindows(
        [](HWND w, LPARAM lp) -> BOOL {
            auto* s = reinterpret_cast<Search*>(lp);
            DWORD pid = 0;
            GetWindowThreadProcessId(w, &pid);
            if (pid == s->process && (!s->shownOnly || IsWindowVisible(w)))
                s->found.push_back(w);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}
