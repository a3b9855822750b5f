// Cases both crypto backends must agree on, shared by the native and the Windows tests.
// Every expected value was computed twice, with Python's hashlib.pbkdf2_hmac and with a
// PBKDF2 written out over Python's hmac module; the first four are the published
// PBKDF2-HMAC-SHA256 vectors.
#pragma once

#include <cstddef>
#include <string>

namespace password_cases {

struct Pbkdf2Vector {
    std::string password;
    std::string salt;
    unsigned iterations;
    std::size_t length;
    const char* hex;
};

inline const Pbkdf2Vector kPbkdf2Vectors[] = {
    {"password", "salt", 1, 32, "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
    {"password", "salt", 2, 32, "ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43"},
    {"password", "salt", 4096, 32, "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
    {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 40,
     "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9"},
    // NUL bytes inside password and salt count; a C-string API would stop at them.
    {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, 16, "89b69d0516f829893c696226650a8687"},
    // The empty password: an HMAC with an empty key.
    {"", "salt", 2, 32, "62384466264daadc4144018c6bd864648272b34da8980d31521ffcce92ae003b"},
};

// Stored values made outside this program, and what unlocks them.
struct StoredCase {
    const char* stored;
    std::string password;
};

// clang-format off
inline const StoredCase kStoredCases[] = {
    {"$pbkdf2-sha256$1000$000102030405060708090a0b0c0d0e0f$"
     "b7c7b7e8275a248649ab1006db2825a704be8b82fa80e744c2d528baede8d3d2",
     "Secret 123"},
    // "Grüße" in Windows-1252 with a 32-byte salt.
    {"$pbkdf2-sha256$1$a0a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3b4b5b6b7b8b9babbbcbdbebf$"
     "94fb79fddc81002f31bdb9b1d7d0cab1dc61878c99b5b4cdd3c202224be117ef",
     "Gr\xFC\xDF" "e"},
    // The longest password the dialog takes.
    {"$pbkdf2-sha256$2$ffeeddccbbaa99887766554433221100$"
     "017d4c3f51025b28f5bddb9d83309b9812ebad3d10374e702730c55b0f5b1c31",
     std::string(255, 'x')},
};
// clang-format on

inline std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : bytes) {
        hex += digits[static_cast<unsigned char>(c) >> 4];
        hex += digits[static_cast<unsigned char>(c) & 0x0F];
    }
    return hex;
}

}  // namespace password_cases
