/*
 * Implements decryptEndpoint with OpenSSL: Base64-decodes the text, derives the key from the token
 * and decrypts the bytes after the IV, rejecting any failed or empty result.
 */
#include "EndpointCipher.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <memory>

namespace ond
{
namespace
{
constexpr int kIvBytes = 16;

struct CipherContextDeleter
{
    void operator() (EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free (ctx); }
};
} // namespace

juce::String decryptEndpoint (const juce::String& endpointEnc, const juce::String& sessionToken)
{
    juce::MemoryOutputStream decoded;

    // More than 16 bytes are required so at least one ciphertext byte follows the IV; trim() drops
    // surrounding whitespace before decoding.
    if (! juce::Base64::convertFromBase64 (decoded, endpointEnc.trim()) || decoded.getDataSize() <= (size_t) kIvBytes)
        return {};

    unsigned char key[SHA256_DIGEST_LENGTH];
    SHA256 (reinterpret_cast<const unsigned char*> (sessionToken.toRawUTF8()), sessionToken.getNumBytesAsUTF8(), key);

    const auto* bytes = static_cast<const unsigned char*> (decoded.getData());
    const auto cipherBytes = (int) decoded.getDataSize() - kIvBytes;

    std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter> ctx (EVP_CIPHER_CTX_new());
    // Room for the whole input plus one block, more than CBC decryption of cipherBytes can write.
    juce::HeapBlock<unsigned char> plain ((size_t) decoded.getDataSize() + EVP_MAX_BLOCK_LENGTH);
    int written = 0;
    int finalWritten = 0;

    // The chain stops at the first failing step; EVP_DecryptFinal_ex fails on bad padding, which
    // is how a wrong key shows.
    const auto ok = ctx != nullptr
                    && EVP_DecryptInit_ex (ctx.get(), EVP_aes_256_cbc(), nullptr, key, bytes) == 1
                    && EVP_DecryptUpdate (ctx.get(), plain.get(), &written, bytes + kIvBytes, cipherBytes) == 1
                    && EVP_DecryptFinal_ex (ctx.get(), plain.get() + written, &finalWritten) == 1;

    // The key is wiped whether or not decryption succeeded, before either return.
    OPENSSL_cleanse (key, sizeof (key));

    const auto total = written + finalWritten;

    if (! ok || total <= 0 || plain[0] == 0)
        return {};

    return juce::String::fromUTF8 (reinterpret_cast<const char*> (plain.get()), total);
}
} // namespace ond
