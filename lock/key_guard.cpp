#include "lock/key_guard.h"

#include <windows.h>

#include <memory>
#include <vector>

#include "lock/key_rules.h"

namespace lock {

namespace {

// The rules of the one guard installed (a lock runs at most once per process).
std::unique_ptr<KeyRules> rules;

LRESULT CALLBACK KeyboardHook(int code, WPARAM message, LPARAM lParam)
{
    if (code == HC_ACTION && rules) {
        const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
        const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
        if (rules->Holds(key->vkCode, down))
            return 1;
    }
    return CallNextHookEx(nullptr, code, message, lParam);
}

// What is down as the lock begins: the system saw those keys go down.
std::vector<unsigned> KeysDownNow()
{
    std::vector<unsigned> down;
    for (unsigned key : {keys::kShift, keys::kControl, keys::kAlt, keys::kLeftShift, keys::kRightShift,
                         keys::kLeftControl, keys::kRightControl, keys::kLeftAlt, keys::kRightAlt, keys::kLeftWindows,
                         keys::kRightWindows, keys::kTab, keys::kEscape})
        if (GetAsyncKeyState(static_cast<int>(key)) < 0)
            down.push_back(key);
    return down;
}

}  // namespace

KeyGuard::KeyGuard()
{
    rules = std::make_unique<KeyRules>(KeysDownNow());
    hook_.Reset(SetWindowsHookExA(WH_KEYBOARD_LL, KeyboardHook, GetModuleHandleA(nullptr), 0));
    if (!hook_)
        rules.reset();
}

KeyGuard::~KeyGuard()
{
    hook_.Reset();
    rules.reset();
}

}  // namespace lock
