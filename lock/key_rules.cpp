/*
 * Decides for each key event whether it is held back, using two bit sets indexed by virtual key:
 * what is down and what was held. A first press is judged by the keys already down; its repeats
 * and its release follow that verdict.
 */
#include "lock/key_rules.h"

namespace lock {

namespace {

bool IsWindowsKey(unsigned key) { return key == keys::kLeftWindows || key == keys::kRightWindows; }

bool IsModifier(unsigned key)
{
    switch (key) {
    case keys::kShift:
    case keys::kControl:
    case keys::kAlt:
    case keys::kLeftShift:
    case keys::kRightShift:
    case keys::kLeftControl:
    case keys::kRightControl:
    case keys::kLeftAlt:
    case keys::kRightAlt: return true;
    }
    return false;
}

}  // namespace

KeyRules::KeyRules(const std::vector<unsigned>& keysDown)
{
    // These keys count as down but not as held, so their repeats and release go through.
    for (unsigned key : keysDown)
        if (key < kKeys)
            down_.set(key);
}

bool KeyRules::AltDown() const { return down_[keys::kAlt] || down_[keys::kLeftAlt] || down_[keys::kRightAlt]; }

bool KeyRules::ControlDown() const
{
    return down_[keys::kControl] || down_[keys::kLeftControl] || down_[keys::kRightControl];
}

bool KeyRules::WindowsDown() const { return down_[keys::kLeftWindows] || down_[keys::kRightWindows]; }

bool KeyRules::Holds(unsigned virtualKey, bool down)
{
    if (virtualKey >= kKeys)
        return false;
    if (!down) {
        down_.reset(virtualKey);
        // The press decides, not the modifiers of this moment: after a held Alt+Tab, Tab's release
        // is held even if Alt went up first.
        const bool held = held_[virtualKey];
        held_.reset(virtualKey);
        return held;
    }

    // A key repeating keeps the fate of its first going down.
    if (down_[virtualKey])
        return held_[virtualKey];
    down_.set(virtualKey);

    bool hold = false;
    // The order matters: modifiers are judged before WindowsDown, so Shift still passes while a
    // Windows key is down.
    if (IsWindowsKey(virtualKey))
        hold = true;
    else if (IsModifier(virtualKey))
        hold = false;  // Shift, Ctrl and Alt alone reach the password field
    else if (WindowsDown())
        hold = true;
    else if (virtualKey == keys::kTab)
        hold = AltDown();
    else if (virtualKey == keys::kEscape)
        hold = AltDown() || ControlDown();

    if (hold)
        held_.set(virtualKey);
    return hold;
}

}  // namespace lock
