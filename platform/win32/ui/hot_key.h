// A system-wide hot key of a window: while it is registered, pressing the combination
// anywhere sends the window WM_HOTKEY, and OnPress runs.
#pragma once

#include <windows.h>

#include <functional>

namespace ui {

class HotKey {
public:
    // Unregistered; the window must outlive the hot key.
    HotKey(HWND window, int id);
    ~HotKey();
    HotKey(const HotKey&) = delete;
    HotKey& operator=(const HotKey&) = delete;

    // Gives up the combination held and takes this one (MOD_ flags and a virtual key);
    // false when the system refuses it, as while another program holds it.
    bool Register(UINT modifiers, UINT key);
    void Unregister();
    bool Registered() const { return registered_; }

    std::function<void()> OnPress;

    // True when the message was this hot key's press (OnPress has run).
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

private:
    HWND window_;
    int id_;
    bool registered_ = false;
};

}  // namespace ui
