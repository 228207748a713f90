#pragma once

#include <juce_core/juce_core.h>

namespace ond
{
/** Decrypts a job's "endpoint_enc": Base64 of a 16-byte IV followed by AES-256-CBC
    ciphertext with PKCS#7 padding, keyed by the SHA-256 of the session token's UTF-8
    bytes. Returns the plaintext, or an empty string when the text does not decode to
    at least 17 bytes, the key or padding is wrong, or the plaintext is empty or starts
    with a zero byte. Any thread.
*/
juce::String decryptEndpoint (const juce::String& endpointEnc, const juce::String& sessionToken);
} // namespace ond
