/*
 * Builds ciphertexts in the shape the account service sends: a key from the SHA-256 of the session
 * token, a random 16-byte IV first, the AES-256-CBC output after it, all encoded as Base64.
 */
#include "TestCipher.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

namespace ondtest
{
juce::String encryptEndpoint (const juce::String& plaintext, const juce::String& sessionToken)
{
    return encryptBytes (plaintext.toStdString(), sessionToken);
}

juce::String encryptBytes (const std::string& plaintext, const juce::String& sessionToken)
{
    unsigned char key[SHA256_DIGEST_LENGTH];
    SHA256 (reinterpret_cast<const unsigned char*> (sessionToken.toRawUTF8()), sessionToken.getNumBytesAsUTF8(), key);

    // Room for the IV, the plaintext and CBC padding of 1 to 16 bytes; the extra 32 leaves room to
    // spare.
    juce::HeapBlock<unsigned char> out (16 + plaintext.size() + 32);
    RAND_bytes (out.get(), 16);

    auto* ctx = EVP_CIPHER_CTX_new();
    int n = 0, m = 0;
    EVP_EncryptInit_ex (ctx, EVP_aes_256_cbc(), nullptr, key, out.get());
    EVP_EncryptUpdate (ctx, out.get() + 16, &n, reinterpret_cast<const unsigned char*> (plaintext.data()),
                       (int) plaintext.size());
    EVP_EncryptFinal_ex (ctx, out.get() + 16 + n, &m);
    EVP_CIPHER_CTX_free (ctx);

    // Only the bytes written are encoded: a 5-byte plaintext gives n = 0 and m = 16, so 32 bytes.
    return juce::Base64::toBase64 (out.get(), (size_t) (16 + n + m));
}

juce::String base64OfBytes (int count)
{
    juce::MemoryBlock bytes ((size_t) count);

    for (int i = 0; i < count; ++i)
        bytes[i] = (char) (i * 37 + 11);

    return juce::Base64::toBase64 (bytes.getData(), bytes.getSize());
}
} // namespace ondtest
