#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace ondtest
{
/** What the account service sends as "endpoint_enc": Base64 of a random IV and the
    AES-256-CBC ciphertext of `plaintext`, keyed by the SHA-256 of `sessionToken`.
*/
juce::String encryptEndpoint (const juce::String& plaintext, const juce::String& sessionToken);

/** The same for raw plaintext bytes (which may hold zero bytes). */
juce::String encryptBytes (const std::string& plaintext, const juce::String& sessionToken);

/** Base64 of `count` arbitrary bytes (a payload too short or not a ciphertext). */
juce::String base64OfBytes (int count);
} // namespace ondtest
