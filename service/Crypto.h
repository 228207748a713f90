#pragma once

#include <string>

namespace ond::service
{
/** The service's cryptography, all on OpenSSL's libcrypto. Every function is safe on any thread. */
namespace Crypto
{
/** `numBytes` bytes from the system's CSPRNG, written as lower-case hexadecimal. Throws on failure. */
std::string randomHex (int numBytes);

/** Lower-case hexadecimal SHA-256 digest of `text`; how tokens are kept in the database. */
std::string sha256Hex (const std::string& text);

/** A salted PBKDF2-HMAC-SHA256 hash in the form "pbkdf2-sha256$iterations$salt$hash". */
std::string hashPassword (const std::string& password);

/** Checks a password against a hash made by hashPassword, in constant time. */
bool verifyPassword (const std::string& password, const std::string& storedHash);

/** Encrypts `plaintext` for a job authorisation: Base64 of a random 16-byte IV followed by the
    AES-256-CBC ciphertext (PKCS#7 padding), the key being SHA-256 of the session token. */
std::string encryptForSession (const std::string& plaintext, const std::string& sessionToken);
} // namespace Crypto
} // namespace ond::service
