/*
 * Decides whether a typed password opens an account and slows down repeated guessing. Check first
 * honours a running wait, then reads the settings afresh and tries the account's password before
 * the administrator's. A wrong try raises the count, which Persist writes to the guess file and
 * the constructor restores; a right one clears it and may renew the stored hash. The counts are
 * shared by all these steps without a lock, so calls must not overlap.
 */
#include "service/password_guard.h"

#include <cstdlib>
#include <sstream>
#include <utility>

#include "lock/guess_throttle.h"
#include "service/settings_service.h"
#include "store/identity.h"
#include "store/memory_file.h"
#include "store/settings_file.h"

namespace service {

namespace {

constexpr auto kScrambled = store::Scrambling::Scrambled;
const char kAccessPermitted[] = "Access Permitted";
const char kAccessDenied[] = "Access Denied";

// Tells a missing file, which returns false, from one that cannot be read, where the exception
// from ReadAll goes on to the caller.
bool ReadIfThere(platform::FileSystem& files, const std::string& path, std::string& content)
{
    if (files.GetAttributes(path) == platform::kInvalidAttributes)
        return false;
    content = files.ReadAll(path);
    return true;
}

std::function<bool(const std::string&, const std::string&)> HasKey(store::SettingsFile& store)
{
    // The lambda holds a reference, so it must not outlive the store it was made from.
    return [&store](const std::string& section, const std::string& key) {
        std::string ignored;
        return store.ReadString(section, key, ignored);
    };
}

}  // namespace

// Restore uses the files and the clock of env_, so env_ has to be in place first and its clock
// must be set.
PasswordGuard::PasswordGuard(GuardEnvironment env) : env_(std::move(env)) { Restore(); }

unsigned PasswordGuard::Failures(const std::string& section) const
{
    const auto found = counts_.find(section);
    return found == counts_.end() ? 0 : found->second.failures;
}

void PasswordGuard::Restore()
{
    std::string content;
    try {
        if (!ReadIfThere(env_.files, env_.dataDirectory + env_.guessFileName, content))
            return;
    } catch (const platform::FileError&) {
        return;
    }
    std::istringstream in(content);
    std::string line;
    const std::uint64_t now = env_.clock();
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The last equals sign divides the line, so a section may contain one itself: "a=b=3"
        // gives section "a=b" with 3 failures.
        const std::size_t equals = line.rfind('=');
        if (equals == std::string::npos || equals == 0)
            continue;
        const std::string digits = line.substr(equals + 1);
        // At most seven digits keeps the number at 9,999,999 or less, which fits the unsigned
        // count without overflow.
        if (digits.empty() || digits.size() > 7 || digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const unsigned long failures = std::strtoul(digits.c_str(), nullptr, 10);
        if (failures == 0)
            continue;
        Count& count = counts_[line.substr(0, equals)];
        count.failures = static_cast<unsigned>(failures);
        const std::uint64_t wait = lock::WaitAfterFailures(count.failures);
        count.waitUntil = wait ? now + wait : 0;
    }
}

void PasswordGuard::Persist()
{
    std::string content;
    // Check creates an entry for each account it sees, so accounts without failures are left out
    // of the file.
    for (const auto& [section, count] : counts_)
        if (count.failures > 0)
            content += section + "=" + std::to_string(count.failures) + "\r\n";
    const std::string path = env_.dataDirectory + env_.guessFileName;
    ReplaceFile(env_.files, path, content);
    if (env_.guessesWritten)
        env_.guessesWritten(path);
}

// Works on the settings text that Check has already read, so the logging switch comes from the
// same state of the file as the passwords.
void PasswordGuard::Log(const std::string& section, const std::string& settings, const char* text)
{
    // As the lock screen did: only where the account's logging is on, into its own log.
    store::MemoryFile file(env_.settingsFileName, settings);
    store::SettingsFile store(env_.settingsFileName, kScrambled, file);
    // Until its first save an account runs on the ".Default" options.
    const std::string options = store::SectionFor(section, store::KeyGroup::Options, HasKey(store));
    std::string logging;
    store.ReadString(options, "LogFile", logging);
    const std::string logName = store::LogFileNameOf(section);
    if (logging != "1" || logName.empty() || !env_.logLine)
        return;
    // A line that could not be written costs the line, not the answer.
    try {
        env_.files.get().AppendText(env_.dataDirectory + logName, env_.logLine(text));
        if (env_.logWritten)
            env_.logWritten(env_.dataDirectory + logName, section);
    } catch (const platform::FileError&) {
    }
}

void PasswordGuard::Record(EventId id, const std::string& section, std::vector<std::string> more) const
{
    if (!env_.events)
        return;
    // Without a name lookup the record carries an empty name, and the section still identifies the
    // account.
    const EventAccount who{env_.accountName ? env_.accountName(section) : std::string(), section};
    env_.events(AccountRecord(id, who, std::move(more)));
}

CheckAnswer PasswordGuard::Check(const std::string& section, const std::string& typed)
{
    // Creates a zero count for an account not seen before. The reference stays valid throughout,
    // since a std::map does not move its entries.
    Count& count = counts_[section];
    const std::uint64_t now = env_.clock();
    // During a wait even the right password is not tried, and the attempt is neither counted nor
    // logged.
    if (count.waitUntil > now)
        return {CheckAnswer::Kind::Waiting, count.waitUntil - now};

    const std::string fileName = env_.dataDirectory + env_.settingsFileName;
    const std::string settings = env_.files.get().ReadAll(fileName);
    store::MemoryFile file(fileName, settings);
    store::SettingsFile store(fileName, kScrambled, file);
    // An account without a password of its own runs on ".Default"'s.
    const std::string ownSection = store::SectionFor(section, store::KeyGroup::Password, HasKey(store));
    std::string own;
    store.ReadString(ownSection, "LockPwd", own);
    std::string admin;
    store.ReadString(kGlobalSection, "Admin", admin);
    const std::string adminSection =
        !admin.empty() && env_.profileOf
            ? store::SectionFor(env_.profileOf(admin), store::KeyGroup::Password, HasKey(store))
            : std::string();
    std::string adminPassword;
    if (!adminSection.empty())
        store.ReadString(adminSection, "LockPwd", adminPassword);

    // An account without a password of its own opens with anything, as its lock screen does.
    std::string matchedSection;
    CheckAnswer answer{CheckAnswer::Kind::Wrong, 0};
    // The account's own password comes first, so when both would match, the answer is Profile and
    // the account's section is the one renewed.
    if (!store::HasPassword(own) || store::VerifyPassword(own, typed)) {
        answer.kind = CheckAnswer::Kind::Profile;
        matchedSection = ownSection;
    } else if (store::HasPassword(adminPassword) && store::VerifyPassword(adminPassword, typed)) {
        answer.kind = CheckAnswer::Kind::Administrator;
        matchedSection = adminSection;
    }

    if (answer.kind == CheckAnswer::Kind::Wrong) {
        // An empty field is no guess: not counted and not logged, as on the lock screen.
        if (typed.empty())
            return answer;
        // Stops at the highest value, because wrapping round to 0 would erase the count.
        if (count.failures < ~0u)
            ++count.failures;
        const std::uint64_t wait = lock::WaitAfterFailures(count.failures);
        count.waitUntil = wait ? now + wait : 0;
        answer.waitMs = wait;
        // The count and the wait are already set in memory, so they hold even if writing the guess
        // file throws.
        Persist();
        Log(section, settings, kAccessDenied);
        Record(EventId::UnlockDenied, section);
        // Rounded up to whole seconds: 1,500 ms is reported as 2, and 2,000 ms also as 2.
        if (wait)
            Record(EventId::GuessingThrottled, section, {std::to_string((wait + 999) / 1000)});
        return answer;
    }

    // Remembered before the reset, so an unlock without earlier failures does not rewrite the
    // guess file.
    const bool wasCounted = count.failures > 0;
    count = {};
    if (wasCounted)
        Persist();
    Log(section, settings, kAccessPermitted);
    Record(EventId::UnlockPermitted, section);
    const std::string stored = answer.kind == CheckAnswer::Kind::Profile ? own : adminPassword;
    // The typed text is at hand only now, so this is where a hash can be renewed. The HasPassword
    // test matters: an account without a password opens with anything, and that text would
    // otherwise become its password.
    if (store::HasPassword(stored) && store::NeedsRehash(stored, env_.passwordIterations)) {
        // Goes back to the section the hash was read from, which may be the shared default and not
        // the account's own.
        store.WriteString(matchedSection, "LockPwd", store::HashPassword(typed, env_.passwordIterations));
        ReplaceFile(env_.files, fileName, file.Content());
        if (env_.settingsWritten)
            env_.settingsWritten(fileName);
    }
    return answer;
}

}  // namespace service
