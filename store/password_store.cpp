/*
 * Turns passwords into one-line hash text, checks typed text against a stored value and decides
 * when that value needs replacing. VerifyPassword and NeedsUpgrade branch on IsHashForm, so text
 * with the scheme prefix is never compared as plain text, even when ParsePasswordHash rejects it.
 * The functions share no mutable state: the salt and count a check needs travel inside the stored
 * text. ForStorage and PasswordFromDialog both create hashes through HashPassword.
 */
#include "store/password_store.h"

#include <algorithm>
#include <stdexcept>

#include "platform/crypto.h"
#include "platform/text.h"

namespace store {

const char kPasswordScheme[] = "$pbkdf2-sha256$";
const char kPasswordPlaceholder[] = "~Vardex~";

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

std::string ToHex(const std::string& bytes)
{
    std::string hex;
    hex.reserve(2 * bytes.size());
    for (const char c : bytes) {
        // Where char is signed, a byte such as 0xA7 would otherwise shift to a negative index; as
        // unsigned it gives "a7".
        const unsigned char b = static_cast<unsigned char>(c);
        hex += kHexDigits[b >> 4];
        hex += kHexDigits[b & 0x0F];
    }
    return hex;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;  // upper case too: one spelling per value
}

// Lowercase hex of a size within [minBytes, maxBytes].
std::optional<std::string> FromHex(const std::string& hex, std::size_t minBytes, std::size_t maxBytes)
{
    // Two digits make a byte, so a salt of 16 to 64 bytes takes 32 to 128 digits and the 32-byte
    // hash exactly 64.
    if (hex.size() % 2 != 0 || hex.size() < 2 * minBytes || hex.size() > 2 * maxBytes)
        return std::nullopt;
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = HexValue(hex[i]);
        const int low = HexValue(hex[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
}

// Decimal from 1 to kMaxPasswordIterations, no sign, no leading zero. The length check
// comes first so that no digit string can overflow.
std::optional<unsigned> ParseIterations(const std::string& text)
{
    // The limit 1000000 has seven digits, so the loop reaches 9999999 at most, which fits 32 bits;
    // the range check below then rejects values such as 1000001.
    const std::size_t maxDigits = std::to_string(kMaxPasswordIterations).size();
    if (text.empty() || text.size() > maxDigits || text[0] == '0')
        return std::nullopt;
    unsigned long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    if (value > kMaxPasswordIterations)
        return std::nullopt;
    return static_cast<unsigned>(value);
}

bool CheckIterations(unsigned iterations) { return iterations >= 1 && iterations <= kMaxPasswordIterations; }

}  // namespace

std::string FormatPasswordHash(const PasswordHash& value)
{
    return kPasswordScheme + std::to_string(value.iterations) + '$' + ToHex(value.salt) + '$' + ToHex(value.hash);
}

std::optional<PasswordHash> ParsePasswordHash(const std::string& stored)
{
    if (!IsHashForm(stored))
        return std::nullopt;
    // sizeof counts the terminating zero, hence the 1 taken off. With count 600000 and a 16-byte
    // salt, the count starts at 15, the next '$' is at 21 and the last at 54.
    const std::size_t countStart = sizeof kPasswordScheme - 1;
    const std::size_t saltStart = stored.find('$', countStart);
    if (saltStart == std::string::npos)
        return std::nullopt;
    const std::size_t hashStart = stored.find('$', saltStart + 1);
    if (hashStart == std::string::npos)
        return std::nullopt;

    const auto iterations = ParseIterations(stored.substr(countStart, saltStart - countStart));
    auto salt =
        FromHex(stored.substr(saltStart + 1, hashStart - saltStart - 1), kMinPasswordSaltBytes, kMaxPasswordSaltBytes);
    // A further '$' lands in the hash part and fails as a non-hex digit.
    auto hash = FromHex(stored.substr(hashStart + 1), kPasswordHashBytes, kPasswordHashBytes);
    if (!iterations || !salt || !hash)
        return std::nullopt;
    PasswordHash value;
    value.iterations = *iterations;
    value.salt = std::move(*salt);
    value.hash = std::move(*hash);
    return value;
}

bool IsHashForm(const std::string& stored)
{
    // compare clips the range to the length of the value, so a shorter or empty one is simply
    // unequal.
    return stored.compare(0, sizeof kPasswordScheme - 1, kPasswordScheme) == 0;
}

std::string HashPassword(const std::string& plain, unsigned iterations)
{
    // Checked before the empty password, so a bad count throws even when there is nothing to hash.
    if (!CheckIterations(iterations)) {
        throw std::invalid_argument("password hash iteration count " + std::to_string(iterations) + " is outside 1.." +
                                    std::to_string(kMaxPasswordIterations));
    }
    if (plain.empty())
        return std::string();
    PasswordHash value;
    value.iterations = iterations;
    // The same password gives different text on each call, so stored values cannot be compared to
    // tell whether two passwords are equal.
    value.salt = platform::RandomBytes(kPasswordSaltBytes);
    value.hash = platform::Pbkdf2Sha256(plain, value.salt, iterations, kPasswordHashBytes);
    return FormatPasswordHash(value);
}

bool VerifyPassword(const std::string& stored, const std::string& typed)
{
    if (!IsHashForm(stored))
        return ConstantTimeEqual(stored, typed);
    const std::optional<PasswordHash> value = ParsePasswordHash(stored);
    if (!value)
        return false;
    // Uses the stored salt, count and hash size, not the current defaults, so hashes made with
    // another count still verify.
    const auto matches = [&](const std::string& text) {
        return ConstantTimeEqual(platform::Pbkdf2Sha256(text, value->salt, value->iterations, value->hash.size()),
                                 value->hash);
    };
    if (matches(typed))
        return true;
    // Hashed before the program spoke UTF-8: from the password's bytes in the ANSI code page,
    // tried only where that code page holds every character typed.
    const bool ascii = std::all_of(typed.begin(), typed.end(), [](char c) { return (c & 0x80) == 0; });
    // ASCII text has the same bytes in both encodings, so a second derivation would only double
    // the time of a wrong attempt.
    if (ascii)
        return false;
    const std::string ansi = platform::Utf8ToAnsi(typed);
    // The round trip fails if the conversion substituted a character; without it, different typed
    // texts reduced to the same substitute could unlock alike.
    return platform::AnsiToUtf8(ansi) == typed && matches(ansi);
}

bool HasPassword(const std::string& stored) { return !stored.empty(); }

bool NeedsUpgrade(const std::string& stored) { return HasPassword(stored) && !IsHashForm(stored); }

bool NeedsRehash(const std::string& stored, unsigned iterations)
{
    if (NeedsUpgrade(stored))
        return true;
    // Empty and damaged values parse to nothing and end as false. When 600000 is asked for, a
    // stored 100000 gives true and 1000000 gives false, so a costlier hash is kept.
    const std::optional<PasswordHash> value = ParsePasswordHash(stored);
    return value && value->iterations < iterations;
}

std::string ForStorage(const std::string& stored, unsigned iterations)
{
    // A fresh hash begins with the scheme, which NeedsUpgrade turns down, so a hash is never
    // hashed again.
    return NeedsUpgrade(stored) ? HashPassword(stored, iterations) : stored;
}

std::string PasswordPrefill(const std::string& stored) { return HasPassword(stored) ? kPasswordPlaceholder : ""; }

std::string PasswordFromDialog(const std::string& stored, const std::string& entered, unsigned iterations)
{
    // Must come before hashing, or confirming an untouched dialog would make the placeholder the
    // password. The value kept may still be plain text; converting it is left to ForStorage.
    if (HasPassword(stored) && entered == kPasswordPlaceholder)
        return stored;
    return HashPassword(entered, iterations);
}

bool ConstantTimeEqual(const std::string& a, const std::string& b)
{
    // Every byte of the longer operand is visited, past the end of the shorter one as well;
    // volatile keeps the compiler from stopping once a difference is known.
    const std::size_t n = std::max(a.size(), b.size());
    // Starting at 1 for unequal sizes matters because missing bytes read as 0: "a" and "a"
    // followed by a zero byte would otherwise match.
    volatile unsigned char diff = a.size() == b.size() ? 0 : 1;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        diff = static_cast<unsigned char>(diff | (x ^ y));
    }
    return diff == 0;
}

}  // namespace store
