// The service's checks of typed passwords: against the settings file, one guessing count per
// account that a kill of vardex.exe does not reset, the attempt written to the account's log,
// and a stored form cheaper than today's replaced by the right password. Portable, so each
// sequence of checks is tested natively.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/names.h"
#include "platform/files.h"
#include "service/event_records.h"
#include "service/protocol.h"
#include "service/settings_rules.h"
#include "store/password_store.h"

namespace service {

// Beside the settings file: each account's wrong tries in a row, "section=count" a line.
inline constexpr char kGuessFile[] = "Guesses.dat";

struct GuardEnvironment {
    std::string dataDirectory;  // with its trailing separator
    std::string settingsFileName = names::kSettingsFile;
    std::string guessFileName = kGuessFile;
    std::reference_wrapper<platform::FileSystem> files = platform::SystemFiles();
    // The section of the user named in "Admin".
    ProfileOf profileOf;
    unsigned passwordIterations = store::kPasswordIterations;
    // Milliseconds from any start, never going back, never set by anyone.
    std::function<std::uint64_t()> clock;
    // The log line of an attempt: time stamp, the text, CR LF.
    std::function<std::string(const std::string& text)> logLine;
    // Called after each write of the guess file: where it gets its access list.
    std::function<void(const std::string& path)> guessesWritten;
    // After the settings file was written (a password hashed anew).
    std::function<void(const std::string& path)> settingsWritten;
    // After a line went into an account's log: the account's (SID) log gets its access list.
    std::function<void(const std::string& path, const std::string& section)> logWritten;
    // Where the records of the checks go (denied, permitted, guessing throttled), and the name
    // Windows gives the account of a section, for them.
    EventSink events;
    std::function<std::string(const std::string& section)> accountName;
};

class PasswordGuard {
public:
    // Takes up the counts the guess file kept. A count that had reached a wait waits again in
    // full from now: the clock's start (the boot) is not kept with it.
    explicit PasswordGuard(GuardEnvironment env);

    // One try for an account (its settings section). Not thread-safe: one check at a time.
    CheckAnswer Check(const std::string& section, const std::string& typed);

    // The wrong tries in a row counted for an account.
    unsigned Failures(const std::string& section) const;

private:
    struct Count {
        unsigned failures = 0;
        std::uint64_t waitUntil = 0;
    };

    void Restore();
    void Persist();
    void Log(const std::string& section, const std::string& settings, const char* text);
    void Record(EventId id, const std::string& section, std::vector<std::string> more = {}) const;

    GuardEnvironment env_;
    std::map<std::string, Count> counts_;
};

}  // namespace service
