#include "platform/crypto.h"

#include <windows.h>

#include <bcrypt.h>

#include <climits>
#include <cstdio>
#include <stdexcept>

#include "platform/win32/system_win32.h"

namespace platform {
namespace {

[[noreturn]] void Fail(const char* call, NTSTATUS status)
{
    char text[96];
    std::snprintf(text, sizeof text, "%s failed with status 0x%08lX", call,
                  static_cast<unsigned long>(static_cast<ULONG>(status)));
    throw std::runtime_error(text);
}

// CNG takes sizes as ULONG, which is 32 bits on both targets.
ULONG Size(std::size_t n, const char* what)
{
    if (n > ULONG_MAX)
        throw std::invalid_argument(std::string(what) + " is too long for CNG");
    return static_cast<ULONG>(n);
}

// CNG's pointers are not const but it only reads the password and the salt.
PUCHAR Bytes(const std::string& s) { return reinterpret_cast<PUCHAR>(const_cast<char*>(s.data())); }

// CNG is loaded at the first use: under Wine its load starts GnuTLS, about a megabyte that a
// resident program which only waits would carry for nothing.
struct Cng {
    decltype(&BCryptOpenAlgorithmProvider) openAlgorithmProvider = nullptr;
    decltype(&BCryptCloseAlgorithmProvider) closeAlgorithmProvider = nullptr;
    decltype(&BCryptDeriveKeyPBKDF2) deriveKeyPbkdf2 = nullptr;
    decltype(&BCryptGenRandom) genRandom = nullptr;
};

template <typename Function>
void Bind(LibraryHandle library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(FindFunction(library, name));
    if (!function)
        throw std::runtime_error(std::string("bcrypt.dll has no ") + name);
}

const Cng& Api()
{
    static const Cng api = [] {
        LibraryHandle library = SystemLibrary("bcrypt.dll");
        if (!library)
            throw std::runtime_error("bcrypt.dll could not be loaded");
        Cng cng;
        Bind(library, "BCryptOpenAlgorithmProvider", cng.openAlgorithmProvider);
        Bind(library, "BCryptCloseAlgorithmProvider", cng.closeAlgorithmProvider);
        Bind(library, "BCryptDeriveKeyPBKDF2", cng.deriveKeyPbkdf2);
        Bind(library, "BCryptGenRandom", cng.genRandom);
        return cng;
    }();
    return api;
}

class HmacSha256 {
public:
    HmacSha256()
    {
        const NTSTATUS status =
            Api().openAlgorithmProvider(&handle_, BCRYPT_SHA256_ALGORITHM, nullptr, BCRYPT_ALG_HANDLE_HMAC_FLAG);
        if (!BCRYPT_SUCCESS(status))
            Fail("BCryptOpenAlgorithmProvider(SHA256, HMAC)", status);
    }
    ~HmacSha256() { Api().closeAlgorithmProvider(handle_, 0); }
    HmacSha256(const HmacSha256&) = delete;
    HmacSha256& operator=(const HmacSha256&) = delete;
    BCRYPT_ALG_HANDLE Handle() const { return handle_; }

private:
    BCRYPT_ALG_HANDLE handle_ = nullptr;
};

}  // namespace

std::string Pbkdf2Sha256(const std::string& password, const std::string& salt, unsigned iterations, std::size_t length)
{
    if (iterations == 0)
        throw std::invalid_argument("PBKDF2 needs at least one iteration");
    if (length == 0)
        throw std::invalid_argument("PBKDF2 needs a key length of at least one byte");
    const ULONG passwordSize = Size(password.size(), "PBKDF2 password");
    const ULONG saltSize = Size(salt.size(), "PBKDF2 salt");
    const ULONG keySize = Size(length, "PBKDF2 key");

    HmacSha256 prf;
    std::string key(length, '\0');
    const NTSTATUS status = Api().deriveKeyPbkdf2(prf.Handle(), Bytes(password), passwordSize, Bytes(salt), saltSize,
                                                  iterations, Bytes(key), keySize, 0);
    if (!BCRYPT_SUCCESS(status))
        Fail("BCryptDeriveKeyPBKDF2", status);
    return key;
}

std::string RandomBytes(std::size_t n)
{
    std::string bytes(n, '\0');
    if (n == 0)
        return bytes;
    const NTSTATUS status =
        Api().genRandom(nullptr, Bytes(bytes), Size(n, "random request"), BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (!BCRYPT_SUCCESS(status))
        Fail("BCryptGenRandom", status);
    return bytes;
}

}  // namespace platform
