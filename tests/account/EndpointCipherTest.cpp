/*
 * Checks that decryptEndpoint returns the plaintext only for a ciphertext made under the same
 * token. Every other input gives an empty string: a wrong key, 16, 17 or 48 raw bytes, text that
 * is not Base64, an empty plaintext, or a plaintext starting with a zero byte.
 */
#include "account/EndpointCipher.h"

#include "TestCipher.h"

#include <gtest/gtest.h>

TEST (EndpointCipher, DecryptsOnlyAWellFormedPayloadUnderTheRightKey)
{
    const juce::String payload = R"({"url":"http://127.0.0.1:9100","endpoint_kind":"stem"})";
    // The explicit length of 12 keeps the leading zero byte, where a C-string constructor would
    // stop at it.
    const std::string zeroFirst ("\0{\"url\":\"x\"}", 12);

    const struct { const char* name; juce::String enc; const char* token; juce::String expected; } cases[] = {
        { "right key", ondtest::encryptEndpoint (payload, "tok-A"), "tok-A", payload },
        { "wrong key", ondtest::encryptEndpoint (payload, "tok-A"), "tok-B", {} },
        { "exactly 16 bytes", ondtest::base64OfBytes (16), "tok-A", {} },
        { "17 bytes, not a ciphertext", ondtest::base64OfBytes (17), "tok-A", {} },
        { "48 bytes of noise", ondtest::base64OfBytes (48), "tok-A", {} },
        { "not Base64", "@@@ not base64 @@@", "tok-A", {} },
        { "empty plaintext", ondtest::encryptEndpoint ({}, "tok-A"), "tok-A", {} },
        { "plaintext starting with a zero byte", ondtest::encryptBytes (zeroFirst, "tok-A"), "tok-A", {} },
    };

    // Each row must decrypt to exactly its expected text; an empty expected string means refused.
    for (const auto& c : cases)
        EXPECT_EQ (ond::decryptEndpoint (c.enc, c.token), c.expected) << c.name;
}
