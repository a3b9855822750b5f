// The low-level keyboard hook of a running lock: it holds back what KeyRules holds (the
// Windows keys, Alt+Tab, Alt+Esc, Ctrl+Esc, Ctrl+Shift+Esc, the Win+ chords) before any
// window or the shell sees it. Installed by its constructor, removed by its destructor: a
// lock owns one for its whole life, so the hook cannot outlive it. Ctrl+Alt+Del is the
// system's and never reaches a hook.
//
// The hook lives on a thread of its own that does nothing else: Windows 7 and later remove,
// without a word, a low-level hook that does not answer within LowLevelHooksTimeout (at most
// 1 s), and the lock's own thread hashes passwords and waits for log lines for longer than
// that. The thread also puts the hook in again every few seconds, in case Windows took it.
#pragma once

#include <atomic>
#include <thread>

#include "platform/win32/handles.h"

namespace lock {

class KeyGuard {
public:
    KeyGuard();
    ~KeyGuard();
    KeyGuard(const KeyGuard&) = delete;
    KeyGuard& operator=(const KeyGuard&) = delete;

    // False when the system refused the hook; the lock goes on without it.
    bool Installed() const { return installed_; }

    // How often the hook thread puts the hook in anew.
    static constexpr unsigned kRenewMs = 2000;

private:
    void Run();

    platform::OwnedHandle stop_;   // set: the hook comes out and the thread ends
    platform::OwnedHandle ready_;  // set by the thread once it tried its first hook
    std::atomic<bool> installed_{false};
    std::thread thread_;
};

}  // namespace lock
