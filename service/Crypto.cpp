/*
 * Wraps OpenSSL for the service's random tokens, SHA-256 digests, password hashes and
 * session-bound encryption. Random bytes come from RAND_bytes, and any failed OpenSSL call throws
 * std::runtime_error. hashPassword stores passwords as "pbkdf2-sha256$iterations$salt hex$hash
 * hex", and verifyPassword parses that string back and reuses the stored iteration count.
 * encryptForSession uses AES-256-CBC keyed by the SHA-256 of the session token and puts the random
 * IV before the ciphertext, with the whole result base64-encoded.
 */
#include "Crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace ond::service::Crypto
{
namespace
{
constexpr int kIterations = 100000;
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
constexpr const char* kScheme = "pbkdf2-sha256";

using Bytes = std::vector<unsigned char>;

std::string toHex (const unsigned char* data, size_t size)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve (size * 2);

    for (size_t i = 0; i < size; ++i)
    {
        // The high nibble is written first: for example, byte 0x3c becomes "3c".
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }

    return out;
}

// Accepts only lowercase digits, as toHex writes them; an odd length or any other character fails,
// so "0A" is refused.
bool fromHex (const std::string& hex, Bytes& out)
{
    if (hex.size() % 2 != 0)
        return false;

    out.clear();

    for (size_t i = 0; i < hex.size(); i += 2)
    {
        auto nibble = [] (char c) -> int
        {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            return -1;
        };

        const auto hi = nibble (hex[i]), lo = nibble (hex[i + 1]);

        if (hi < 0 || lo < 0)
            return false;

        out.push_back ((unsigned char) (hi * 16 + lo));
    }

    return true;
}

Bytes randomBytes (int numBytes)
{
    Bytes bytes ((size_t) numBytes);

    if (RAND_bytes (bytes.data(), numBytes) != 1)
        throw std::runtime_error ("the random generator failed");

    return bytes;
}

Bytes pbkdf2 (const std::string& password, const Bytes& salt, int iterations)
{
    Bytes out (kHashBytes);

    if (PKCS5_PBKDF2_HMAC (password.data(), (int) password.size(), salt.data(), (int) salt.size(),
                           iterations, EVP_sha256(), kHashBytes, out.data()) != 1)
        throw std::runtime_error ("PBKDF2 failed");

    return out;
}

Bytes sessionKey (const std::string& sessionToken)
{
    Bytes key (SHA256_DIGEST_LENGTH);
    SHA256 (reinterpret_cast<const unsigned char*> (sessionToken.data()), sessionToken.size(), key.data());
    return key;
}

std::string base64Encode (const Bytes& data)
{
    // EVP_EncodeBlock writes 4 characters per 3 bytes, rounded up, plus a terminating NUL, hence
    // the extra byte; resize drops the NUL. For example, 5 bytes give 8 characters.
    std::string out (4 * ((data.size() + 2) / 3) + 1, '\0');
    const auto n = EVP_EncodeBlock (reinterpret_cast<unsigned char*> (out.data()), data.data(), (int) data.size());
    out.resize ((size_t) n);
    return out;
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype (&EVP_CIPHER_CTX_free)>;
} // namespace

std::string randomHex (int numBytes)
{
    const auto bytes = randomBytes (numBytes);
    return toHex (bytes.data(), bytes.size());
}

std::string sha256Hex (const std::string& text)
{
    // sessionKey is just SHA-256 of its input, so it serves as the general digest here.
    const auto digest = sessionKey (text);
    return toHex (digest.data(), digest.size());
}

std::string hashPassword (const std::string& password)
{
    const auto salt = randomBytes (kSaltBytes);
    const auto hash = pbkdf2 (password, salt, kIterations);
    return std::string (kScheme) + "$" + std::to_string (kIterations) + "$" + toHex (salt.data(), salt.size())
           + "$" + toHex (hash.data(), hash.size());
}

bool verifyPassword (const std::string& password, const std::string& storedHash)
{
    const auto p1 = storedHash.find ('$');
    const auto p2 = p1 == std::string::npos ? p1 : storedHash.find ('$', p1 + 1);
    const auto p3 = p2 == std::string::npos ? p2 : storedHash.find ('$', p2 + 1);

    // The text before the first '$' must equal the scheme name exactly.
    if (p3 == std::string::npos || storedHash.compare (0, p1, kScheme) != 0)
        return false;

    Bytes salt, expected;
    int iterations = 0;

    try
    {
        // stoi throws on a non-numeric count, which is answered as a mismatch rather than an
        // error.
        iterations = std::stoi (storedHash.substr (p1 + 1, p2 - p1 - 1));
    }
    catch (const std::exception&)
    {
        return false;
    }

    if (iterations < 1 || ! fromHex (storedHash.substr (p2 + 1, p3 - p2 - 1), salt)
        || ! fromHex (storedHash.substr (p3 + 1), expected) || expected.size() != kHashBytes)
        return false;

    // The stored iteration count is used, so hashes written with a different count still verify.
    const auto actual = pbkdf2 (password, salt, iterations);
    // CRYPTO_memcmp takes the same time wherever the bytes differ.
    return CRYPTO_memcmp (actual.data(), expected.data(), kHashBytes) == 0;
}

std::string encryptForSession (const std::string& plaintext, const std::string& sessionToken)
{
    const auto key = sessionKey (sessionToken);
    // These 16 random bytes are the IV and also the first part of the output.
    auto out = randomBytes (16);

    CipherContext ctx (EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (ctx == nullptr || EVP_EncryptInit_ex (ctx.get(), EVP_aes_256_cbc(), nullptr, key.data(), out.data()) != 1)
        throw std::runtime_error ("cipher set-up failed");

    // CBC padding adds at most one 16-byte block, so 32 extra bytes leave enough room.
    Bytes cipher (plaintext.size() + 32);
    int n1 = 0, n2 = 0;

    if (EVP_EncryptUpdate (ctx.get(), cipher.data(), &n1, reinterpret_cast<const unsigned char*> (plaintext.data()),
                           (int) plaintext.size()) != 1
        || EVP_EncryptFinal_ex (ctx.get(), cipher.data() + n1, &n2) != 1)
        throw std::runtime_error ("encryption failed");

    out.insert (out.end(), cipher.begin(), cipher.begin() + n1 + n2);
    return base64Encode (out);
}

} // namespace ond::service::Crypto
