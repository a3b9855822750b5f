// The low-level keyboard hook of a running lock: it holds back what KeyRules holds (the
// Windows keys, Alt+Tab, Alt+Esc, Ctrl+Esc, Ctrl+Shift+Esc, the Win+ chords) before any
// window or the shell sees it. Installed by its constructor, removed by its destructor: a
// lock owns one for its whole life, so the hook cannot outlive it. Ctrl+Alt+Del is the
// system's and never reaches a hook.
#pragma once

#include "platform/win32/handles.h"

namespace lock {

class KeyGuard {
public:
    KeyGuard();
    ~KeyGuard();
    KeyGuard(const KeyGuard&) = delete;
    KeyGuard& operator=(const KeyGuard&) = delete;

    // False when the system refused the hook; the lock goes on without it.
    bool Installed() const { return static_cast<bool>(hook_); }

private:
    platform::OwnedHook hook_;
};

}  // namespace lock
