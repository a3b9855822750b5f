// The password store over CNG (bcrypt.dll): the same vectors and stored values as the
// native build's libcrypto, so a file written by one verifies on the other.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>

#include "platform/crypto.h"
#include "store/password_store.h"
#include "tests/support/password_cases.h"

namespace {

using password_cases::Hex;
using store::VerifyPassword;

// A low iteration count keeps these tests quick. The count travels inside the stored value, so
// VerifyPassword needs no cost argument.
constexpr unsigned kFast = 3;

TEST(CngPbkdf2Sha256, MatchesTheKnownVectors)
{
    for (const auto& v : password_cases::kPbkdf2Vectors) {
        EXPECT_EQ(Hex(platform::Pbkdf2Sha256(v.password, v.salt, v.iterations, v.length)), v.hex)
            << v.password.size() << "-byte password, " << v.iterations << " iterations";
    }
}

TEST(CngPbkdf2Sha256, RefusesZeroIterationsAndZeroLength)
{
    // The last two arguments are the iterations and the output length; each call zeroes one of
    // them, so neither check can hide behind the other.
    EXPECT_THROW(platform::Pbkdf2Sha256("password", "salt", 0, 32), std::invalid_argument);
    EXPECT_THROW(platform::Pbkdf2Sha256("password", "salt", 1, 0), std::invalid_argument);
}

TEST(CngRandomBytes, GivesTheSizeAskedForAndDiffersEachTime)
{
    EXPECT_EQ(platform::RandomBytes(0), "");
    const std::string a = platform::RandomBytes(16);
    const std::string b = platform::RandomBytes(16);
    EXPECT_EQ(a.size(), 16u);
    EXPECT_EQ(b.size(), 16u);
    // Two honest 16-byte draws are equal with a chance of 1 in 2^128, so this does not fail by
    // luck.
    EXPECT_NE(a, b);
    // A generator that left the buffer alone would give zeros.
    EXPECT_NE(platform::RandomBytes(64), std::string(64, '\0'));
}

TEST(CngPasswordStore, VerifiesValuesMadeElsewhere)
{
    for (const auto& c : password_cases::kStoredCases) {
        EXPECT_TRUE(VerifyPassword(c.stored, c.password)) << c.stored;
        // A trailing space must count: trimming the typed text before hashing would make this one
        // verify.
        EXPECT_FALSE(VerifyPassword(c.stored, c.password + " ")) << c.stored;
        EXPECT_FALSE(VerifyPassword(c.stored, "")) << c.stored;
    }
}

TEST(CngPasswordStore, HashesRoundTrip)
{
    struct Case {
        std::string typed;
        bool unlocks;
    };
    // clang-format off
    const Case cases[] = {
        {"Correct Horse 7", true},   {"correct horse 7", false}, {"Correct Horse 7 ", false},
        {"Correct Horse ", false},   {"Correct Horse 8", false}, {"", false},
    };
    // clang-format on
    const std::string first = store::HashPassword("Correct Horse 7", kFast);
    // Password and cost are the same as for the first hash, which leaves the salt as the reason
    // for a difference. Both values must then verify, each with the salt it carries.
    const std::string second = store::HashPassword("Correct Horse 7", kFast);
    EXPECT_NE(first, second) << "each hash has its own salt";
    for (const std::string& stored : {first, second}) {
        for (const Case& c : cases)
            EXPECT_EQ(VerifyPassword(stored, c.typed), c.unlocks) << "'" << c.typed << "'";
    }
}

TEST(CngPasswordStore, DefaultCostHashVerifies)
{
    // The time is recorded as a test property and not asserted, because it depends on the machine.
    const auto start = std::chrono::steady_clock::now();
    const std::string stored = store::HashPassword("default cost");
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ::testing::Test::RecordProperty(
        "default_hash_ms", static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));

    const auto parsed = store::ParsePasswordHash(stored);
    // Stops the test here on a value that does not parse, since the next line dereferences the
    // optional.
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->iterations, store::kPasswordIterations);
    EXPECT_TRUE(VerifyPassword(stored, "default cost"));
    EXPECT_FALSE(VerifyPassword(stored, "Default cost"));
}

TEST(CngPasswordStore, LegacyPasswordIsUpgradedOnce)
{
    const std::string legacy = "old plain password";
    // A stored value that is not in hash form is compared as the plain password itself.
    EXPECT_TRUE(VerifyPassword(legacy, legacy));
    ASSERT_TRUE(store::NeedsUpgrade(legacy));
    const std::string stored = store::ForStorage(legacy, kFast);
    EXPECT_TRUE(store::IsHashForm(stored));
    EXPECT_TRUE(VerifyPassword(stored, legacy));
    // Typing the stored hash must not unlock: once a value is in hash form, the plain comparison
    // no longer applies to it.
    EXPECT_FALSE(VerifyPassword(stored, stored));
    // Storing again returns the same text. Hashing it a second time would make the hash the new
    // password, and the user's own would stop working.
    EXPECT_EQ(store::ForStorage(stored, kFast), stored);
    EXPECT_EQ(store::ForStorage("", kFast), "");
}

}  // namespace
