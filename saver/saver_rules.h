// What SSVardex does for one start, decided without Windows: the program only carries out the
// calls this returns. It talks to vardex.exe through the names below and nothing else.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "common/names.h"

namespace saver {

inline constexpr const char* kMainMutex = names::kInstanceMutex;  // exists while vardex.exe runs
inline constexpr const char* kLockMutex = names::kLockMutex;      // exists while a lock runs
inline constexpr unsigned long kMutexAccess = 0x1F0001;           // MUTEX_ALL_ACCESS
inline constexpr const char* kLockMessageName = names::kLockMessage;
inline constexpr std::uintptr_t kLockNowCode = 1;

inline constexpr char kCaption[] = "Vardex Screen Saver";
inline constexpr char kNotExecutedText[] = "Vardex is not executed !";
inline constexpr char kNothingToConfigureText[] = "Nothing to configure !";
inline constexpr unsigned kNotExecutedFlags = 0x2010;         // MB_TASKMODAL | MB_ICONHAND | MB_OK
inline constexpr unsigned kNothingToConfigureFlags = 0x2040;  // MB_TASKMODAL | MB_ICONASTERISK | MB_OK

// SendNotifyMessageW(HWND_BROADCAST, RegisterWindowMessageA(messageName), wParam, lParam).
struct Broadcast {
    std::string messageName;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;
};

// MessageBoxA(no owner, text, caption, flags).
struct Box {
    std::string text;
    std::string caption;
    unsigned flags = 0;
};

// The broadcast, when there is one, goes out before the box is shown.
struct Actions {
    std::optional<Broadcast> broadcast;
    std::optional<Box> box;
};

// Opens the named mutex with the access given; true when it could be opened. The program keeps
// what it opens until it ends.
using OpenMutexFunction = std::function<bool(const std::string& name, unsigned long access)>;

// The whole run for a first argument (empty when there is none). The lock mutex is opened only
// in run mode with vardex.exe running, after the main one.
Actions Decide(const std::string& firstArgument, const OpenMutexFunction& openMutex);

// The argument with A to Z lower-cased and every other byte kept.
std::string LowerAsciiLetters(std::string text);

// The first argument after the program name in a command line, as the Microsoft C runtime
// splits it (quotes group, backslashes escape only before a quote); empty when there is none.
std::string FirstArgument(const std::string& commandLine);

}  // namespace saver
