#include <windows.h>

#include "platform/shortcut.h"
#include "platform/win32/wide_text.h"

namespace platform {

namespace {

// Keys whose scan code comes with the extended prefix; without the flag GetKeyNameText
// names their twin on the numeric keypad.
bool IsExtendedKey(unsigned key)
{
    switch (key) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_INSERT:
    case VK_DELETE:
    case VK_DIVIDE:
    case VK_NUMLOCK:
    case VK_RCONTROL:
    case VK_RMENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_APPS: return true;
    }
    return false;
}

}  // namespace

std::string KeyName(unsigned virtualKey)
{
    const UINT scanCode = MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
    if (scanCode == 0)
        return "";
    LONG keyParam = static_cast<LONG>(scanCode << 16);
    if (IsExtendedKey(virtualKey))
        keyParam |= 1L << 24;
    wchar_t name[64] = L"";
    const int length = GetKeyNameTextW(keyParam, name, 64);
    return Narrow(std::wstring(name, length > 0 ? length : 0));
}

}  // namespace platform
