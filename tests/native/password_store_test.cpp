/*
 * Checks the password store from its primitives up to what a dialog hands it: PBKDF2 and random
 * bytes, the hash's text form, then hashing, verifying, upgrading and keeping stored values. A
 * stored value is empty (no password), a hash text, a text that claims the hash form but does not
 * parse, or a plain password from an older file. ForStorage turns the plain kind into a hash, and
 * VerifyPassword takes the count and salt back out of that text. The tests share constants but no
 * changing state, so their order does not matter.
 */
#include "store/password_store.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/crypto.h"
#include "tests/support/password_cases.h"

namespace {

using password_cases::Hex;
using store::ForStorage;
using store::HashPassword;
using store::HasPassword;
using store::IsHashForm;
using store::NeedsUpgrade;
using store::ParsePasswordHash;
using store::VerifyPassword;

// Cheap enough for the sanitizer build; the cost does not change what is tested.
constexpr unsigned kFast = 3;

// A std::string, so that the tests can build whole values with +. It already ends in the '$'
// before the count: kScheme + "1$" + salt + "$" + hash is a complete value.
const std::string kScheme = store::kPasswordScheme;
// 32 hex digits for 16 bytes, the shortest salt the parser takes: DamagedHash cuts it to 30 digits
// (15 bytes) and to 31 (half a byte), and both are refused.
const std::string kSalt16 = "000102030405060708090a0b0c0d0e0f";
// 64 hex digits for the 32 bytes of a SHA-256 result. The tests use it for its shape; none expects
// a password to match it.
const std::string kHash32 = "b7c7b7e8275a248649ab1006db2825a704be8b82fa80e744c2d528baede8d3d2";

TEST(Pbkdf2Sha256, MatchesTheKnownVectors)
{
    for (const auto& v : password_cases::kPbkdf2Vectors) {
        EXPECT_EQ(Hex(platform::Pbkdf2Sha256(v.password, v.salt, v.iterations, v.length)), v.hex)
            << v.password.size() << "-byte password, " << v.iterations << " iterations";
    }
}

TEST(Pbkdf2Sha256, RefusesZeroIterationsAndZeroLength)
{
    // Both zeros have to throw rather than give an empty result, because two empty strings compare
    // as equal.
    EXPECT_THROW(platform::Pbkdf2Sha256("password", "salt", 0, 32), std::invalid_argument);
    EXPECT_THROW(platform::Pbkdf2Sha256("password", "salt", 1, 0), std::invalid_argument);
}

TEST(RandomBytes, GivesTheSizeAskedForAndDiffersEachTime)
{
    // Asking for nothing is allowed here and gives an empty string, unlike the zero length that
    // Pbkdf2Sha256 refuses.
    EXPECT_EQ(platform::RandomBytes(0), "");
    const std::string a = platform::RandomBytes(16);
    const std::string b = platform::RandomBytes(16);
    EXPECT_EQ(a.size(), 16u);
    EXPECT_EQ(b.size(), 16u);
    EXPECT_NE(a, b);  // equal by chance once in 2^128
}

TEST(PasswordHashText, FormatsAndParsesBack)
{
    store::PasswordHash value;
    value.iterations = 1000;
    // The length 16 is needed because the first byte is zero; without it the string would end
    // there and be empty.
    value.salt = std::string("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f", 16);
    // Bytes above 127 and a final zero byte are where hex output goes wrong: 0xff must give "ff"
    // even where char is signed, and 0x00 must give two digits. 31 times "ff" plus "00" makes the
    // 62 f's and two zeros expected below.
    value.hash = std::string(31, '\xff') + '\x00';
    const std::string text = store::FormatPasswordHash(value);
    EXPECT_EQ(text, "$pbkdf2-sha256$1000$" + kSalt16 + "$" + std::string(62, 'f') + "00");

    const auto parsed = ParsePasswordHash(text);
    // Stops the test here on failure, since the lines below read through the optional.
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->iterations, value.iterations);
    EXPECT_EQ(parsed->salt, value.salt);
    EXPECT_EQ(parsed->hash, value.hash);
}

TEST(PasswordHashText, AcceptsTheLimitsOfEachField)
{
    // Lowest count, highest count and longest salt, each with the other fields ordinary. A salt
    // byte takes two digits, hence the factor 2. DamagedHash holds the nearest values outside
    // these limits.
    const std::string accepted[] = {
        kScheme + "1$" + kSalt16 + "$" + kHash32,
        kScheme + std::to_string(store::kMaxPasswordIterations) + "$" + kSalt16 + "$" + kHash32,
        kScheme + "1$" + std::string(2 * store::kMaxPasswordSaltBytes, 'a') + "$" + kHash32,
    };
    for (const std::string& text : accepted)
        EXPECT_TRUE(ParsePasswordHash(text).has_value()) << text;
}

// Hashes the program writes go into a "LockPwd=" line: one line, no list mark (byte 3),
// nothing the file's reader trims, and only the characters of the form itself.
TEST(PasswordHashText, IsASafeSettingsValue)
{
    // The inputs carry what would break a settings line if it reached the output: a line break,
    // byte 3, and 255 bytes above the ASCII range.
    for (const std::string& plain : {std::string("a"), std::string("line\r\nbreak\x03"), std::string(255, '\xff')}) {
        const std::string stored = HashPassword(plain, kFast);
        // Besides '$', '-' and the hex digits, the set needs h, k, p and s, which occur in the
        // scheme's name.
        EXPECT_EQ(stored.find_first_not_of("$-0123456789abcdefhkps"), std::string::npos) << stored;
        // Holds for the 255-byte password too, because the hash has a fixed size whatever the
        // password's length.
        EXPECT_LT(stored.size(), 256u);
        EXPECT_TRUE(ParsePasswordHash(stored).has_value()) << stored;
    }
}

TEST(HashPassword, UnlocksWithThePasswordAndNothingElse)
{
    struct Case {
        std::string typed;
        bool unlocks;
    };
    const std::string password = "Correct Horse 7";
    // clang-format off
    const Case cases[] = {
        {"Correct Horse 7", true},
        {"correct horse 7", false},   // letter case counts
        {"CORRECT HORSE 7", false},
        {"Correct Horse 7 ", false},  // a trailing blank is a different password
        {" Correct Horse 7", false},
        {"Correct Horse ", false},    // a prefix
        {"Correct Horse 77", false},  // an extension
        {"Correct Horse 8", false},   // last byte differs
        {"", false},
    };
    // clang-format on
    const std::string stored = HashPassword(password, kFast);
    // One stored hash serves all the cases, so a different answer can come only from the typed
    // text.
    for (const Case& c : cases)
        EXPECT_EQ(VerifyPassword(stored, c.typed), c.unlocks) << "'" << c.typed << "'";
    // Whoever reads the file learns the stored text; typing it in does not unlock.
    EXPECT_FALSE(VerifyPassword(stored, stored));
}

TEST(HashPassword, RoundTripsEveryKindOfPassword)
{
    // The explicit length 10 keeps the zero byte and what follows it. "Gr\xFC\xDF" and "e" are
    // separate literals because a hex escape runs on as long as hex digits follow, and would
    // swallow the e. The scheme's own text is a password like others here: HashPassword hashes it
    // and does not take it for a finished hash.
    const std::string passwords[] = {
        "a",
        std::string(255, 'x'),
        std::string("nul\0inside", 10),
        "Gr\xFC\xDF"
        "e",
        "$pbkdf2-sha256$",
        "~Vardex~",
    };
    for (const std::string& p : passwords) {
        const std::string stored = HashPassword(p, kFast);
        EXPECT_TRUE(IsHashForm(stored));
        EXPECT_TRUE(VerifyPassword(stored, p)) << p;
        EXPECT_FALSE(VerifyPassword(stored, p + "x")) << p;
        // For "a" this types the empty string, which must not unlock a value that has a password.
        EXPECT_FALSE(VerifyPassword(stored, p.substr(0, p.size() - 1))) << p;
    }
}

TEST(HashPassword, SaltsEveryHashAfresh)
{
    const std::string first = HashPassword("same password", kFast);
    const std::string second = HashPassword("same password", kFast);
    EXPECT_NE(first, second);
    const auto a = ParsePasswordHash(first);
    const auto b = ParsePasswordHash(second);
    // Both must have parsed before they are read through below.
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->salt.size(), store::kPasswordSaltBytes);
    EXPECT_NE(a->salt, b->salt);
    // Password and count are the same in both, so the hashes differ through the salt alone.
    EXPECT_NE(a->hash, b->hash);
    EXPECT_EQ(a->iterations, kFast);
    // Each text carries its own salt, so both verify although they differ.
    EXPECT_TRUE(VerifyPassword(first, "same password"));
    EXPECT_TRUE(VerifyPassword(second, "same password"));
}

TEST(HashPassword, DefaultCostHashVerifies)
{
    const auto start = std::chrono::steady_clock::now();
    // Without a count the default cost applies. This is the slow hash in this file; the other
    // tests ask for kFast.
    const std::string stored = HashPassword("default cost");
    // The time is recorded as a property of the test and not compared with a limit, because it
    // depends on the machine and the build.
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ::testing::Test::RecordProperty(
        "default_hash_ms", static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));

    const auto parsed = ParsePasswordHash(stored);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->iterations, store::kPasswordIterations);
    EXPECT_GE(parsed->iterations, 600000u) << "below OWASP's figure of 2023 for PBKDF2-HMAC-SHA256";
    EXPECT_TRUE(VerifyPassword(stored, "default cost"));
    EXPECT_FALSE(VerifyPassword(stored, "default cosT"));
    // Asked without a count, NeedsRehash compares with the default. Were this true, a hash would
    // be due for renewal as soon as it was made.
    EXPECT_FALSE(store::NeedsRehash(stored)) << "a new hash is already at today's cost";
}

TEST(HashPassword, RefusesCountsItCouldNotReadBack)
{
    // These are the counts just outside the parser's range, 1 to kMaxPasswordIterations. A hash
    // written with one of them would be a damaged value when read, and the right password would no
    // longer unlock it.
    EXPECT_THROW(HashPassword("p", 0), std::invalid_argument);
    EXPECT_THROW(HashPassword("p", store::kMaxPasswordIterations + 1), std::invalid_argument);
}

TEST(StoredHash, MadeElsewhereVerifies)
{
    for (const auto& c : password_cases::kStoredCases) {
        EXPECT_TRUE(VerifyPassword(c.stored, c.password)) << c.stored;
        EXPECT_FALSE(VerifyPassword(c.stored, c.password + " ")) << c.stored;
        // A value that is already a hash goes through a save unchanged, whatever count ForStorage
        // is asked for. Raising the cost is the business of NeedsRehash.
        EXPECT_FALSE(NeedsUpgrade(c.stored));
        EXPECT_EQ(ForStorage(c.stored, kFast), c.stored);
    }
}

// A hash made from a password's ANSI (1252) bytes before the program typed in UTF-8: the same
// password typed now, in UTF-8, still unlocks; other spellings of it do not.
TEST(StoredHash, MadeFromTheAnsiBytesVerifiesTheUtf8Password)
{
    // Taken by position, so the entry at index 1 of the table has to stay the one made from these
    // five 1252 bytes.
    const std::string& stored = password_cases::kStoredCases[1].stored;  // "Gr\xFC\xDF" "e"
    // The 1252 bytes FC and DF are C3 BC and C3 9F in UTF-8, so the typed bytes differ from those
    // that were hashed, and the first case unlocks only if the typed text is also tried in its
    // 1252 form. A conversion that puts '?' or a lookalike for letters it lacks must not count as
    // a match.
    struct Case {
        std::string typed;
        bool unlocks;
    };
    // clang-format off
    const Case cases[] = {
        {"Gr\xC3\xBC\xC3\x9F" "e", true},     // UTF-8
        {"Gr\xC3\xBC\xC3\x9F" "E", false},
        {"Gr\xC3\xBCss" "e", false},
        {"Gr??e", false},                        // the code page's stand-in for what it lacks
        {"Gr\xD1\x8E\xC3\x9F" "e", false},   // a Cyrillic letter where the 1252 one was: not in 1252
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(VerifyPassword(stored, c.typed), c.unlocks) << c.typed;
}

// Values from files written before hashing: the password itself.
// clang-format off
const std::string kLegacy[] = {
    "secret", "Secret With Blanks ", "x", std::string(255, 'p'), "Gr\xFC\xDF" "e",
    // Close to the hash form but not claiming it: no leading '$', another case, another scheme.
    "pbkdf2-sha256$1000$" + kSalt16 + "$" + kHash32,
    "$PBKDF2-SHA256$1000$" + kSalt16 + "$" + kHash32,
    "$pbkdf2-sha1$1000$" + kSalt16 + "$" + kHash32,
    "$pbkdf2-sha256",
};
// clang-format on

TEST(LegacyPassword, UnlocksByExactComparison)
{
    for (const std::string& legacy : kLegacy) {
        EXPECT_TRUE(HasPassword(legacy));
        // What claims the hash form is decided by the exact start of the text, up to and including
        // the '$' after the scheme's name. "$pbkdf2-sha256" lacks that last '$' and is therefore a
        // password.
        EXPECT_FALSE(IsHashForm(legacy)) << legacy;
        EXPECT_TRUE(VerifyPassword(legacy, legacy)) << legacy;
        EXPECT_FALSE(VerifyPassword(legacy, legacy + " ")) << legacy;
        // Drops the first character; for "x" that leaves the empty string.
        EXPECT_FALSE(VerifyPassword(legacy, legacy.substr(1))) << legacy;
        EXPECT_FALSE(VerifyPassword(legacy, "")) << legacy;
        std::string otherLast = legacy;
        // Flips one bit of the last byte: 't' (0x74) becomes 'T' (0x54), and the final blank
        // (0x20) of "Secret With Blanks " becomes a zero byte. The operands are promoted to int,
        // hence the cast back.
        otherLast.back() = static_cast<char>(otherLast.back() ^ 0x20);
        EXPECT_FALSE(VerifyPassword(legacy, otherLast)) << legacy;
    }
}

TEST(LegacyPassword, IsHashedAtTheNextSave)
{
    for (const std::string& legacy : kLegacy) {
        ASSERT_TRUE(NeedsUpgrade(legacy)) << legacy;
        const std::string stored = ForStorage(legacy, kFast);
        EXPECT_TRUE(IsHashForm(stored)) << legacy;
        EXPECT_FALSE(NeedsUpgrade(stored));
        // The search starts behind the scheme because the legacy value "$pbkdf2-sha256" is itself
        // the beginning of each hash text and would be found at position 0.
        EXPECT_EQ(stored.find(legacy, kScheme.size()), std::string::npos)
            << "the password itself is still in " << stored;
        EXPECT_TRUE(VerifyPassword(stored, legacy)) << legacy;
        EXPECT_FALSE(VerifyPassword(stored, legacy + "x")) << legacy;
        // Hashing the hash again would turn its text into the password, and the real one would
        // stop unlocking.
        EXPECT_EQ(ForStorage(stored, kFast), stored) << "a second save must keep the hash";
    }
}

TEST(NoPassword, IsTheEmptyValue)
{
    EXPECT_FALSE(HasPassword(""));
    // Nothing to hash: an empty value stays empty through HashPassword and ForStorage, so "no
    // password" does not turn into the hash of an empty one.
    EXPECT_FALSE(NeedsUpgrade(""));
    EXPECT_EQ(ForStorage("", kFast), "");
    EXPECT_EQ(HashPassword("", kFast), "");
    EXPECT_TRUE(VerifyPassword("", ""));
    EXPECT_FALSE(VerifyPassword("", "x"));
    EXPECT_FALSE(VerifyPassword("", " "));
    // A single zero byte is a typed character. A comparison that stops at the first zero would
    // take it for the empty string.
    EXPECT_FALSE(VerifyPassword("", std::string(1, '\0')));
}

// Values that claim the hash form but do not parse: damaged files, or counts and sizes this
// version does not know. None of them unlocks, not even with its own text, and a save keeps
// them as they are instead of hashing them as if they were a password.
TEST(DamagedHash, NeverUnlocksAndIsKeptAsItIs)
{
    // clang-format off
    const std::string damaged[] = {
        kScheme,
        kScheme + "1000",
        kScheme + "1000$" + kSalt16,
        kScheme + "1000$" + kSalt16 + "$",
        kScheme + "1000$" + kSalt16 + "$" + kHash32.substr(0, 63),  // truncated by one digit
        kScheme + "1000$" + kSalt16 + "$" + kHash32.substr(0, 62),  // by one byte
        kScheme + "1000$" + kSalt16 + "$" + kHash32 + "00",         // one byte too many
        kScheme + "1000$" + kSalt16 + "$" + kHash32 + "$",
        kScheme + "1000$" + kSalt16 + "$" + kHash32 + " ",
        kScheme + "1000$" + kSalt16 + "$" + kHash32 + "$" + kHash32,
        kScheme + "$" + kSalt16 + "$" + kHash32,          // no count
        kScheme + "0$" + kSalt16 + "$" + kHash32,         // zero rounds
        kScheme + "01000$" + kSalt16 + "$" + kHash32,     // leading zero
        kScheme + "-1000$" + kSalt16 + "$" + kHash32,
        kScheme + "+1000$" + kSalt16 + "$" + kHash32,
        kScheme + " 1000$" + kSalt16 + "$" + kHash32,
        kScheme + "1e3$" + kSalt16 + "$" + kHash32,
        kScheme + "0x3e8$" + kSalt16 + "$" + kHash32,
        kScheme + std::to_string(store::kMaxPasswordIterations + 1) + "$" + kSalt16 + "$" + kHash32,
        kScheme + "4294967297$" + kSalt16 + "$" + kHash32,  // 2^32 + 1 wraps to 1 if read carelessly
        kScheme + "99999999999999999999999$" + kSalt16 + "$" + kHash32,
        kScheme + "1000$$" + kHash32,                                         // no salt
        kScheme + "1000$" + kSalt16.substr(0, 30) + "$" + kHash32,            // 15-byte salt
        kScheme + "1000$" + kSalt16.substr(0, 31) + "$" + kHash32,            // odd digits
        kScheme + "1000$" + std::string(2 * store::kMaxPasswordSaltBytes + 2, 'a') + "$" + kHash32,
        kScheme + "1000$" + "000102030405060708090A0B0C0D0E0F" + "$" + kHash32,  // upper case
        kScheme + "1000$" + "000102030405060708090a0b0c0d0e0g" + "$" + kHash32,
        kScheme + "1000$" + kSalt16 + "$" + "B7C7B7E8275A248649AB1006DB2825A704BE8B82FA80E744C2D528BAEDE8D3D2",
        kScheme + "1000$" + kSalt16 + "$" + std::string(62, '0') + "z0",
        kScheme + "1000$" + std::string("0001020304050607\0" "8090a0b0c0d0e0f", 32) + "$" + kHash32,
    };
    // clang-format on
    for (const std::string& value : damaged) {
        // The start of the text is enough to claim the form, even when nothing follows it. That
        // keeps these values from being treated as plain passwords.
        EXPECT_TRUE(IsHashForm(value)) << value;
        EXPECT_FALSE(ParsePasswordHash(value).has_value()) << value;
        // A damaged value still counts as a password; otherwise damage to the file would amount to
        // removing the lock.
        EXPECT_TRUE(HasPassword(value)) << value;
        EXPECT_FALSE(NeedsUpgrade(value)) << value;
        EXPECT_EQ(ForStorage(value, kFast), value);
        // The value's own text would unlock if a failed parse fell back to plain comparison, and
        // the empty string would if it were treated as "no password".
        for (const std::string& typed : {value, std::string(), std::string("Secret 123")}) {
            EXPECT_FALSE(VerifyPassword(value, typed)) << value << " with '" << typed << "'";
        }
    }
}

TEST(ConstantTimeEqual, ComparesLengthAndEveryByte)
{
    struct Case {
        std::string a, b;
        bool equal;
    };
    // Strings with a zero byte are built with an explicit length, so that the zero and what
    // follows take part in the comparison.
    const Case cases[] = {
        {"", "", true},
        {"abc", "abc", true},
        {std::string("a\0b", 3), std::string("a\0b", 3), true},
        {"\xff\x80", "\xff\x80", true},
        {"abc", "xbc", false},  // first byte
        {"abc", "abx", false},  // last byte
        {"abc", "ab", false},   // b a prefix of a
        {"ab", "abc", false},
        {"", "a", false},
        {std::string(1, '\0'), "", false},  // a missing byte is not a zero byte
        {"", std::string(1, '\0'), false},
        {std::string("ab\0", 3), "ab", false},
        {"a", "A", false},
        {std::string(255, 'x'), std::string(254, 'x') + 'y', false},
    };
    // Each pair is compared both ways round, so the shorter string is once the first argument and
    // once the second.
    for (const Case& c : cases) {
        EXPECT_EQ(store::ConstantTimeEqual(c.a, c.b), c.equal) << "'" << c.a << "' vs '" << c.b << "'";
        EXPECT_EQ(store::ConstantTimeEqual(c.b, c.a), c.equal) << "'" << c.b << "' vs '" << c.a << "'";
    }
}

TEST(PasswordDialog, PrefillIsTheSamePlaceholderForEveryPassword)
{
    EXPECT_EQ(std::string(store::kPasswordPlaceholder).size(), 8u);
    // An empty field shows that there is no password; a placeholder here would suggest one.
    EXPECT_EQ(store::PasswordPrefill(""), "");
    // One value of each kind that counts as a password: two hashes, a plain text and a damaged
    // hash. The field must not show which kind it is or how long the password was.
    const std::string stored[] = {HashPassword("one", kFast), HashPassword("a much longer second password", kFast),
                                  "legacy plain", kScheme + "damaged"};
    for (const std::string& s : stored)
        EXPECT_EQ(store::PasswordPrefill(s), store::kPasswordPlaceholder) << s;
}

TEST(PasswordDialog, OkKeepsChangesOrRemovesThePassword)
{
    const std::string placeholder = store::kPasswordPlaceholder;
    const std::string hashed = HashPassword("old password", kFast);
    const std::string untouched[] = {hashed, "legacy plain"};
    for (const std::string& s : untouched) {
        // The placeholder coming back means the field was not touched, so the stored text returns
        // as it was. Even the plain value is not hashed at this point; ForStorage does that.
        EXPECT_EQ(store::PasswordFromDialog(s, placeholder, kFast), s) << "OK on untouched fields";
        EXPECT_EQ(store::PasswordFromDialog(s, "", kFast), "") << "cleared fields";

        const std::string changed = store::PasswordFromDialog(s, "new password", kFast);
        EXPECT_TRUE(IsHashForm(changed));
        EXPECT_TRUE(VerifyPassword(changed, "new password"));
        // The loop runs over both stored values, so this line and the next make sure that neither
        // old password survives the change.
        EXPECT_FALSE(VerifyPassword(changed, "old password"));
        EXPECT_FALSE(VerifyPassword(changed, "legacy plain"));
    }
    // With no password the fields start empty, so the placeholder's text was typed.
    const std::string typed = store::PasswordFromDialog("", placeholder, kFast);
    EXPECT_TRUE(IsHashForm(typed));
    EXPECT_TRUE(VerifyPassword(typed, placeholder));
    EXPECT_EQ(store::PasswordFromDialog("", "", kFast), "");
}

TEST(NeedsRehash, CheaperOrPlainValuesAreRehashedAfterTheirCheck)
{
    // Its count of 7 is below the 1000 asked for, but "zz" is no hash. It must be left alone,
    // since a damaged value has no password that could be checked and hashed again.
    const std::string damaged = kScheme + "7$" + kSalt16 + "$zz";
    // The limit is exact: with 1000 asked for, 999 is rehashed and 1000 and 1001 are not, so a
    // costlier hash is never made cheaper. Empty and damaged values stay as they are.
    const struct {
        std::string stored;
        unsigned asked;
        bool rehash;
    } cases[] = {
        {"plain", 1000, true},
        {"", 1000, false},
        {damaged, 1000, false},
        {kScheme + "999$" + kSalt16 + "$" + kHash32, 1000, true},
        {kScheme + "1000$" + kSalt16 + "$" + kHash32, 1000, false},
        {kScheme + "1001$" + kSalt16 + "$" + kHash32, 1000, false},
        {kScheme + "1$" + kSalt16 + "$" + kHash32, store::kPasswordIterations, true},
        {kScheme + std::to_string(store::kPasswordIterations) + "$" + kSalt16 + "$" + kHash32,
         store::kPasswordIterations, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(store::NeedsRehash(c.stored, c.asked), c.rehash) << c.stored << " for " << c.asked;
    // Leaves out the count to test the default argument. Entry 0 of the table has to remain one
    // with fewer rounds than the default.
    EXPECT_TRUE(store::NeedsRehash(password_cases::kStoredCases[0].stored)) << "1,000 rounds are below the default";
}

}  // namespace
