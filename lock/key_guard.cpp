#include "lock/key_guard.h"

#include <windows.h>

#include <system_error>
#include <vector>

#include "lock/key_rules.h"

namespace lock {

namespace {

// The rules of the one guard running (a lock runs at most once per process). Set, read and
// cleared on the hook thread only: a low-level hook is called on the thread that put it in.
KeyRules* rules = nullptr;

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

platform::OwnedHook HookKeyboard()
{
    return platform::OwnedHook(SetWindowsHookExW(WH_KEYBOARD_LL, KeyboardHook, GetModuleHandleW(nullptr), 0));
}

platform::OwnedHandle NewEvent() { return platform::OwnedHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr)); }

}  // namespace

KeyGuard::KeyGuard() : stop_(NewEvent()), ready_(NewEvent())
{
    if (!stop_ || !ready_)
        return;
    try {
        thread_ = std::thread(&KeyGuard::Run, this);
    } catch (const std::system_error&) {
        return;  // as a refused hook: the lock goes on
    }
    WaitForSingleObject(ready_.Get(), INFINITE);
}

KeyGuard::~KeyGuard()
{
    if (thread_.joinable()) {
        SetEvent(stop_.Get());
        thread_.join();
    }
}

void KeyGuard::Run()
{
    // Windows times the hook's answer from the key; a busy machine must not make it late.
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
    KeyRules keyRules(KeysDownNow());
    rules = &keyRules;
    platform::OwnedHook hook = HookKeyboard();
    installed_ = static_cast<bool>(hook);
    SetEvent(ready_.Get());

    ULONGLONG renewAt = GetTickCount64() + kRenewMs;
    const HANDLE stop = stop_.Get();
    while (hook) {
        const ULONGLONG now = GetTickCount64();
        if (now >= renewAt) {
            // Windows says nothing when it takes a late hook off, so it goes in again anyway:
            // the new one goes to the front of the chain before the old comes out, so no key
            // slips between them, and one that reaches both gets the same answer twice.
            if (platform::OwnedHook fresh = HookKeyboard())
                hook = std::move(fresh);
            renewAt = now + kRenewMs;
        }
        const auto waitMs = static_cast<DWORD>(renewAt - now);
        const DWORD wait = MsgWaitForMultipleObjectsEx(1, &stop, waitMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (wait == WAIT_OBJECT_0)
            break;
        // The hook's calls are answered in here. WM_QUIT does not end the thread: any program
        // may post one to it, and only the lock's end takes the hook out.
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
    }
    hook.Reset();
    rules = nullptr;
}

}  // namespace lock
