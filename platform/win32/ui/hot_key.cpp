/*
 * Holds at most one key combination for a window under a fixed id, with registered_ telling
 * whether there is one to give back.
 */
#include "platform/win32/ui/hot_key.h"

namespace ui {

HotKey::HotKey(HWND window, int id) : window_(window), id_(id) {}

HotKey::~HotKey() { Unregister(); }

bool HotKey::Register(UINT modifiers, UINT key)
{
    // The old combination goes first, so a refusal leaves none held.
    Unregister();
    registered_ = RegisterHotKey(window_, id_, modifiers, key) != FALSE;
    return registered_;
}

void HotKey::Unregister()
{
    if (registered_)
        UnregisterHotKey(window_, id_);
    registered_ = false;
}

bool HotKey::HandleMessage(UINT message, WPARAM wParam, LPARAM)
{
    if (message != WM_HOTKEY || wParam != static_cast<WPARAM>(id_))
        return false;
    if (OnPress)
        OnPress();
    return true;
}

}  // namespace ui
