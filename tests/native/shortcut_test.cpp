// Shortcuts as menus show them and as RegisterHotKey takes their modifiers. Off Windows the
// key names of punctuation keys come from a US keyboard.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/shortcut.h"

namespace {

using platform::kAltBit;
using platform::kCtrlBit;
using platform::kShiftBit;

TEST(HotKeyText, SpellsModifiersAndKeys)
{
    const struct {
        std::uint16_t shortCut;
        const char* text;
    } cases[] = {
        // Function keys, alone and with each modifier in the fixed order.
        {platform::kShortCutF1, "F1"},
        {platform::kShortCutF2, "F2"},
        {platform::kShortCutF3, "F3"},
        {platform::kShortCutCtrlF1, "Ctrl+F1"},
        {0x87, "F24"},
        {kShiftBit | 0x70, "Shift+F1"},
        {kAltBit | 0x73, "Alt+F4"},
        {kShiftBit | kCtrlBit | kAltBit | 'L', "Shift+Ctrl+Alt+L"},
        {kCtrlBit | kAltBit | 'Z', "Ctrl+Alt+Z"},
        // Letters and digits as they are.
        {'A', "A"},
        {kCtrlBit | '0', "Ctrl+0"},
        {kShiftBit | '9', "Shift+9"},
        // The keys with fixed names.
        {0x08, "BkSp"},
        {0x09, "Tab"},
        {0x0D, "Enter"},
        {0x1B, "Esc"},
        {kCtrlBit | 0x20, "Ctrl+Space"},
        {0x21, "PgUp"},
        {0x22, "PgDn"},
        {0x23, "End"},
        {0x24, "Home"},
        {0x25, "Left"},
        {0x26, "Up"},
        {0x27, "Right"},
        {0x28, "Down"},
        {kShiftBit | 0x2D, "Shift+Ins"},
        {kCtrlBit | kAltBit | 0x2E, "Ctrl+Alt+Del"},
        // Punctuation through the keyboard's own names.
        {platform::kShortCutCtrlBackquote, "Ctrl+`"},
        {kAltBit | 0xBA, "Alt+;"},
        {0xBB, "="},
        {0xBC, ","},
        {0xBD, "-"},
        {0xBE, "."},
        {0xBF, "/"},
        {0xDB, "["},
        {kCtrlBit | 0xDC, "Ctrl+\\"},
        {0xDD, "]"},
        {0xDE, "'"},
        // No key, or a key without a name: nothing, whatever the modifiers.
        {0, ""},
        {kCtrlBit | kShiftBit, ""},
        {kCtrlBit | 0xFF, ""},
        {0x07, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shortCut);
        EXPECT_EQ(platform::HotKeyText(c.shortCut), c.text);
    }
}

TEST(HotKeyModifiers, MapsShortCutBitsToRegisterHotKeysFlags)
{
    const struct {
        std::uint16_t shortCut;
        unsigned modifiers;
    } cases[] = {
        {0x70, 0},
        {kAltBit | 'V', 1},
        {kCtrlBit | 0xC0, 2},
        {kShiftBit | 'V', 4},
        {kCtrlBit | kAltBit | 'V', 3},
        {kShiftBit | kCtrlBit | kAltBit | 'V', 7},
        {kShiftBit | kCtrlBit | 0x1FFF, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shortCut);
        EXPECT_EQ(platform::HotKeyModifiers(c.shortCut), c.modifiers);
    }
}

}  // namespace
