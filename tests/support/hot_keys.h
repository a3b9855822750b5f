// The chords a lock holds back, sent as a user types them, and a window that registers them as
// hot keys of its own: a hot key fires only for a key the system let through, wherever the
// foreground is (Windows test programs only).
#pragma once

#include <windows.h>

#include <cstdio>
#include <iterator>
#include <vector>

#include "tests/support/input.h"

struct KeyChord {
    const char* name;
    UINT modifiers;
    WORD key;
};

// clang-format off
inline const KeyChord kChords[] = {
    {"AltTab", MOD_ALT, VK_TAB},           {"AltShiftTab", MOD_ALT | MOD_SHIFT, VK_TAB},
    {"AltEsc", MOD_ALT, VK_ESCAPE},        {"CtrlEsc", MOD_CONTROL, VK_ESCAPE},
    {"CtrlShiftEsc", MOD_CONTROL | MOD_SHIFT, VK_ESCAPE},
    {"WinR", MOD_WIN, 'R'},                {"WinD", MOD_WIN, 'D'},
    {"WinE", MOD_WIN, 'E'},                {"WinTab", MOD_WIN, VK_TAB},
};
// clang-format on

inline void SendChord(const KeyChord& c)
{
    std::vector<WORD> modifiers;
    if (c.modifiers & MOD_WIN)
        modifiers.push_back(VK_LWIN);
    if (c.modifiers & MOD_CONTROL)
        modifiers.push_back(VK_CONTROL);
    if (c.modifiers & MOD_ALT)
        modifiers.push_back(VK_MENU);
    if (c.modifiers & MOD_SHIFT)
        modifiers.push_back(VK_SHIFT);
    for (WORD m : modifiers)
        SendKey(m, false);
    SendKey(c.key, false);
    SendKey(c.key, true);
    for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m)
        SendKey(*m, true);
}

// Counts the hot keys that reach it, by id; its messages come to the thread that made it.
class HotKeyWindow {
public:
    HotKeyWindow()
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "VardexTestHotKeys";
        RegisterClassA(&wc);
        window_ =
            CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
        SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~HotKeyWindow()
    {
        for (int id : registered_)
            UnregisterHotKey(window_, id);
        DestroyWindow(window_);
        UnregisterClassA("VardexTestHotKeys", GetModuleHandleA(nullptr));
    }
    HotKeyWindow(const HotKeyWindow&) = delete;
    HotKeyWindow& operator=(const HotKeyWindow&) = delete;

    bool Register(int id, const KeyChord& c)
    {
        if (!RegisterHotKey(window_, id, c.modifiers, c.key))
            return false;
        registered_.push_back(id);
        return true;
    }
    // Every chord of kChords that this system lets the test register, as the ids 1 + its index;
    // those it refuses are named, since a chord that is not registered proves nothing.
    std::vector<int> RegisterChords()
    {
        std::vector<int> ids;
        for (int i = 0; i < static_cast<int>(std::size(kChords)); ++i) {
            if (Register(i + 1, kChords[i]))
                ids.push_back(i + 1);
            else
                std::printf("not registered as a hot key here: %s\n", kChords[i].name);
        }
        return ids;
    }
    std::vector<int> fired;

private:
    static LRESULT CALLBACK Proc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_HOTKEY)
            if (auto* self = reinterpret_cast<HotKeyWindow*>(GetWindowLongPtrA(w, GWLP_USERDATA)))
                self->fired.push_back(static_cast<int>(wParam));
        return DefWindowProcA(w, message, wParam, lParam);
    }

    HWND window_;
    std::vector<int> registered_;
};
