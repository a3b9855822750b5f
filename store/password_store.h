// The profile lock password as the settings file keeps it ("LockPwd="): a salted PBKDF2
// hash in one line of text,
//
//     $pbkdf2-sha256$<iterations>$<salt, lowercase hex>$<hash, lowercase hex>
//
// Files written before hashing hold the password itself; such a value still unlocks by
// exact comparison and is replaced by its hash at the next save (ForStorage).
//
// Which is which: a value that begins with kPasswordScheme is claimed by the hash form; if
// it does not parse completely it is damaged, matches no password and is kept as it is.
// Reading it as plain text instead would make the password the very text anyone can read
// from the file. Every other value, including the empty one (no password), is plain text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace store {

// Default cost, OWASP's figure of 2023 for PBKDF2-HMAC-SHA256. One check's time, natively and
// under Wine, is measured by bench_password_check.
constexpr unsigned kPasswordIterations = 600000;
// The most a stored value may ask for, so that a damaged or hostile file cannot stall the
// lock screen (1.3 s per attempt under Wine). HashPassword refuses more as well.
constexpr unsigned kMaxPasswordIterations = 1000000;
constexpr std::size_t kPasswordSaltBytes = 16;     // written
constexpr std::size_t kMinPasswordSaltBytes = 16;  // accepted when reading
constexpr std::size_t kMaxPasswordSaltBytes = 64;
constexpr std::size_t kPasswordHashBytes = 32;  // one SHA-256 block: never more, never less

extern const char kPasswordScheme[];  // "$pbkdf2-sha256$"

// What the password dialog shows in both fields while a password is set: the same masked
// text for every password, so the dialog tells nothing about the real one.
extern const char kPasswordPlaceholder[];  // 8 characters

struct PasswordHash {
    unsigned iterations = 0;
    std::string salt;  // raw bytes
    std::string hash;  // raw bytes
};

std::string FormatPasswordHash(const PasswordHash& value);
// Only a complete, canonical value: the scheme, a decimal count from 1 to
// kMaxPasswordIterations without leading zeros, salt and hash of the accepted sizes in
// lowercase hex, nothing after. Anything else gives nothing.
std::optional<PasswordHash> ParsePasswordHash(const std::string& stored);
// True when the value begins with kPasswordScheme, whether or not the rest parses.
bool IsHashForm(const std::string& stored);

// A new hash with a fresh random salt. The empty password stays empty: it means none.
// std::invalid_argument when iterations is 0 or above kMaxPasswordIterations.
std::string HashPassword(const std::string& plain, unsigned iterations = kPasswordIterations);

// Whether the typed text unlocks the stored value. Hash form: the typed text's hash, with
// the stored salt and count, equals the stored hash. Damaged hash form: never. Otherwise
// (older files, and "" for no password) byte for byte: VerifyPassword("", "") is true,
// VerifyPassword("", "x") false. All comparisons take the same time wherever the first
// difference is. Failures of the system's crypto come through as std::runtime_error.
bool VerifyPassword(const std::string& stored, const std::string& typed);

bool HasPassword(const std::string& stored);
// True for a plain-text password from an older file.
bool NeedsUpgrade(const std::string& stored);
// True when a verified password should be hashed anew: a plain-text value, or a hash with
// fewer iterations than asked for. Empty and damaged values never are (nothing to rehash).
bool NeedsRehash(const std::string& stored, unsigned iterations = kPasswordIterations);
// The value to write back: plain text hashed, everything else (hash form, damaged hash
// form, empty) as it is. Applying it twice changes nothing more.
std::string ForStorage(const std::string& stored, unsigned iterations = kPasswordIterations);

// The text both fields of the password dialog start with: kPasswordPlaceholder while a
// password is set, empty otherwise.
std::string PasswordPrefill(const std::string& stored);
// The stored value after the dialog's OK, given the (confirmed) text of its fields: the
// placeholder left in place keeps the current value, empty fields remove the password,
// anything else is hashed as the new password. With no password set the placeholder text
// is an ordinary password, since the fields did not start with it.
std::string PasswordFromDialog(const std::string& stored, const std::string& entered,
                               unsigned iterations = kPasswordIterations);

// Equal length and bytes; the time taken depends on the lengths only.
bool ConstantTimeEqual(const std::string& a, const std::string& b);

}  // namespace store
