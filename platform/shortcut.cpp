/*
 * Splits a 16-bit shortcut into its modifier bits and key code, giving either RegisterHotKey's
 * modifier flags or display text. Key names come from the fixed table first, then from the code
 * itself, and last from KeyName.
 */
#include "platform/shortcut.h"

namespace platform {

namespace {

// Virtual-key codes, as Windows numbers them.
constexpr unsigned kF1 = 0x70;
constexpr unsigned kF24 = 0x87;

const char* FixedName(unsigned key)
{
    switch (key) {
    case 0x08: return "BkSp";
    case 0x09: return "Tab";
    case 0x0D: return "Enter";
    case 0x1B: return "Esc";
    case 0x20: return "Space";
    case 0x21: return "PgUp";
    case 0x22: return "PgDn";
    case 0x23: return "End";
    case 0x24: return "Home";
    case 0x25: return "Left";
    case 0x26: return "Up";
    case 0x27: return "Right";
    case 0x28: return "Down";
    case 0x2D: return "Ins";
    case 0x2E: return "Del";
    }
    return nullptr;
}

std::string KeyText(unsigned key)
{
    if (const char* name = FixedName(key))
        return name;
    // The virtual-key codes of letters and digits equal their ASCII characters.
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        return std::string(1, static_cast<char>(key));
    // For 0x71 the difference is 1, and adding 1 gives F2.
    if (key >= kF1 && key <= kF24)
        return "F" + std::to_string(key - kF1 + 1);
    return KeyName(key);
}

}  // namespace

// The bits are ordered differently on each side, so each is mapped singly: 16496 (0x4070) has only
// the Ctrl bit and gives 2.
unsigned HotKeyModifiers(std::uint16_t shortCut)
{
    unsigned modifiers = 0;
    if (shortCut & kAltBit)
        modifiers |= 1;
    if (shortCut & kCtrlBit)
        modifiers |= 2;
    if (shortCut & kShiftBit)
        modifiers |= 4;
    return modifiers;
}

std::string HotKeyText(std::uint16_t shortCut)
{
    const unsigned key = shortCut & kKeyMask;
    if (key == 0)
        return "";
    const std::string name = KeyText(key);
    // Without a name the modifiers are dropped too, so a bare "Ctrl+" is never returned.
    if (name.empty())
        return "";
    std::string text;
    if (shortCut & kShiftBit)
        text += "Shift+";
    if (shortCut & kCtrlBit)
        text += "Ctrl+";
    if (shortCut & kAltBit)
        text += "Alt+";
    return text + name;
}

}  // namespace platform
