/*
 * Derives keys and draws random bytes with libcrypto, checking arguments before they are narrowed
 * to its int parameters. Results are written straight into a string already sized for them, and a
 * libcrypto failure leaves through Fail as an exception.
 */
#include "platform/crypto.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>
#include <stdexcept>

namespace platform {
namespace {

// ERR_get_error removes the oldest entry from the thread's error queue; ERR_error_string_n cuts
// the text to the buffer and terminates it.
[[noreturn]] void Fail(const char* call)
{
    char reason[256];
    ERR_error_string_n(ERR_get_error(), reason, sizeof reason);
    throw std::runtime_error(std::string(call) + " failed: " + reason);
}

// libcrypto takes sizes and counts as int.
int Size(std::size_t n, const char* what)
{
    // Refuses instead of casting, since a size above INT_MAX would reach libcrypto as a different
    // number.
    if (n > INT_MAX)
        throw std::invalid_argument(std::string(what) + " is too long for libcrypto");
    return static_cast<int>(n);
}

unsigned char* Bytes(std::string& s) { return reinterpret_cast<unsigned char*>(&s[0]); }

}  // namespace

std::string Pbkdf2Sha256(const std::string& password, const std::string& salt, unsigned iterations, std::size_t length)
{
    if (iterations == 0)
        throw std::invalid_argument("PBKDF2 needs at least one iteration");
    if (length == 0)
        throw std::invalid_argument("PBKDF2 needs a key length of at least one byte");
    if (iterations > INT_MAX)
        throw std::invalid_argument("PBKDF2 iteration count is too large for libcrypto");
    std::string key(length, '\0');
    if (PKCS5_PBKDF2_HMAC(password.data(), Size(password.size(), "PBKDF2 password"),
                          reinterpret_cast<const unsigned char*>(salt.data()), Size(salt.size(), "PBKDF2 salt"),
                          static_cast<int>(iterations), EVP_sha256(), Size(length, "PBKDF2 key"), Bytes(key)) != 1)
        Fail("PKCS5_PBKDF2_HMAC");
    return key;
}

std::string RandomBytes(std::size_t n)
{
    std::string bytes(n, '\0');
    if (n == 0)
        return bytes;
    // Success is exactly 1; failure can be 0 or -1, so testing for zero would miss a case.
    if (RAND_bytes(Bytes(bytes), Size(n, "random request")) != 1)
        Fail("RAND_bytes");
    return bytes;
}

}  // namespace platform
