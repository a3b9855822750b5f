// Which keys a running lock holds back from the system: the Windows keys and every chord made
// with them, Alt+Tab, Alt+Esc, Ctrl+Esc and Ctrl+Shift+Esc. Everything else, typing included,
// goes on. Portable: the low-level keyboard hook only asks these rules.
#pragma once

#include <bitset>
#include <vector>

namespace lock {

// The virtual-key codes the rules know (the values Windows gives them).
namespace keys {
constexpr unsigned kTab = 0x09;
constexpr unsigned kShift = 0x10;
constexpr unsigned kControl = 0x11;
constexpr unsigned kAlt = 0x12;  // VK_MENU
constexpr unsigned kEscape = 0x1B;
constexpr unsigned kLeftWindows = 0x5B;
constexpr unsigned kRightWindows = 0x5C;
constexpr unsigned kLeftShift = 0xA0;
constexpr unsigned kRightShift = 0xA1;
constexpr unsigned kLeftControl = 0xA2;
constexpr unsigned kRightControl = 0xA3;
constexpr unsigned kLeftAlt = 0xA4;
constexpr unsigned kRightAlt = 0xA5;
}  // namespace keys

// One lock's view of the keyboard. It tracks the modifiers itself from the keys it is shown:
// a flag such as the hook's "Alt down" is not set for every key (not for an injected Alt+Tab
// under Wine).
class KeyRules {
public:
    // keysDown: the keys already down when the lock began.
    explicit KeyRules(const std::vector<unsigned>& keysDown = {});

    // Whether this key going down (or up) is held back. A key whose going down was held is
    // held going up too, and one whose going down went on goes up as well, so that the system
    // never sees a key stay down.
    bool Holds(unsigned virtualKey, bool down);

    bool AltDown() const;
    bool ControlDown() const;
    bool WindowsDown() const;

private:
    static constexpr unsigned kKeys = 256;
    std::bitset<kKeys> down_;
    std::bitset<kKeys> held_;
};

}  // namespace lock
