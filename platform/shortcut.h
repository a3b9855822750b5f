// Keyboard shortcuts as 16-bit values: bit 13 Shift, bit 14 Ctrl, bit 15 Alt, the virtual-key
// code in the low 13 bits (F2 is 113, Ctrl+F1 16496, Ctrl+` 16576).
#pragma once

#include <cstdint>
#include <string>

namespace platform {

constexpr std::uint16_t kShiftBit = 0x2000;
constexpr std::uint16_t kCtrlBit = 0x4000;
constexpr std::uint16_t kAltBit = 0x8000;
constexpr std::uint16_t kKeyMask = 0x1FFF;

// The shortcuts the program gives its commands, and the lock hot key it starts with.
constexpr std::uint16_t kShortCutF1 = 0x70;                        // 112: help on help
constexpr std::uint16_t kShortCutF2 = 0x71;                        // 113: apply the settings
constexpr std::uint16_t kShortCutF3 = 0x72;                        // 114: cancel the edits
constexpr std::uint16_t kShortCutCtrlF1 = kCtrlBit | 0x70;         // 16496: help contents
constexpr std::uint16_t kShortCutCtrlBackquote = kCtrlBit | 0xC0;  // 16576: the default lock hot key

// RegisterHotKey's modifiers: MOD_ALT 1, MOD_CONTROL 2, MOD_SHIFT 4.
unsigned HotKeyModifiers(std::uint16_t shortCut);

// The key's name on the user's keyboard, as the system spells it ("`" for 0xC0 on a US
// layout); "" when it has none.
std::string KeyName(unsigned virtualKey);

// The shortcut as a menu shows it: "Shift+", "Ctrl+", "Alt+" in that order, then the key:
// fixed names for the editing and cursor keys ("BkSp", "Tab", "Esc", "Enter", "Space", "PgUp",
// "PgDn", "End", "Home", "Left", "Up", "Right", "Down", "Ins", "Del"), the letter or digit,
// "F1" to "F24", else KeyName. A key without a name gives "".
std::string HotKeyText(std::uint16_t shortCut);

}  // namespace platform
