// The two cryptographic services the password store needs. The Win32 build implements them
// over CNG (bcrypt.dll), the host build over OpenSSL's libcrypto.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// PBKDF2 with HMAC-SHA256 as its pseudo-random function: `length` bytes derived from the
// password and salt (both taken as raw bytes) in `iterations` rounds.
// Throws std::invalid_argument for zero iterations or length, std::runtime_error when the
// system's implementation fails.
std::string Pbkdf2Sha256(const std::string& password, const std::string& salt, unsigned iterations, std::size_t length);

// `n` bytes from the system's cryptographic random generator; std::runtime_error on failure.
std::string RandomBytes(std::size_t n);

}  // namespace platform
