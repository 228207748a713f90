/*
 * Derives a per-machine identifier. The first non-blank system machine-id file is used, or else a
 * random UUID kept in a fallback file; that raw text is joined to a fixed salt and hashed with
 * SHA-256. machineId() computes this once per process under a mutex and caches it.
 */
#include "MachineId.h"

#include "core/UserFolders.h"

#include <juce_cryptography/juce_cryptography.h>

#include <mutex>

namespace ond
{
namespace
{
// Fixed for the life of the product: changing it changes every machine's identifier.
constexpr const char* kSalt = "ondalure.machine.salt.v1.a7q";
static_assert (std::char_traits<char>::length (kSalt) == 28, "the salt is 28 characters");

juce::String hexDigits (juce::Random& random, int count)
{
    juce::String text;

    for (int i = 0; i < count; ++i)
        text << juce::String::toHexString (random.nextInt (16));

    return text;
}

juce::String readRaw (const juce::Array<juce::File>& sources)
{
    for (const auto& file : sources)
        if (file.existsAsFile())
            if (const auto text = file.loadFileAsString().trim(); text.isNotEmpty())
                return text.substring (0, 255);

    return {};
}
} // namespace

juce::String randomUuidText()
{
    juce::Random random;
    // The variant digit is one of 8, 9, a or b. With the fixed "4" the result has groups of
    // 8-4-4-4-12 hex digits, 36 characters with the dashes.
    const auto variant = juce::String::charToString (juce::String ("89ab")[random.nextInt (4)]);

    return hexDigits (random, 8) + "-" + hexDigits (random, 4) + "-4" + hexDigits (random, 3) + "-"
           + variant + hexDigits (random, 3) + "-" + hexDigits (random, 12);
}

juce::String computeMachineId (const juce::Array<juce::File>& rawSources, const juce::File& fallbackFile)
{
    auto raw = readRaw (rawSources);

    if (raw.isEmpty())
    {
        // The random identifier is written here and read back on later runs, so it stays the same
        // across runs on a machine without a system identifier file.
        raw = fallbackFile.existsAsFile() ? fallbackFile.loadFileAsString().trim() : juce::String();

        if (raw.isEmpty())
        {
            raw = randomUuidText();
            fallbackFile.getParentDirectory().createDirectory();
            fallbackFile.replaceWithText (raw);
        }
    }

    const auto text = juce::String (kSalt) + "|" + raw;
    // The result is 64 lower-case hex digits, whatever the raw text's length.
    return juce::SHA256 (text.toUTF8()).toHexString();
}

juce::String machineId()
{
    static std::mutex lock;
    static juce::String cached;

    // The mutex makes concurrent first calls compute once. The hash is never empty, so every later
    // call returns the cached value.
    const std::lock_guard<std::mutex> guard (lock);

    if (cached.isEmpty())
        cached = computeMachineId ({ juce::File ("/etc/machine-id"), juce::File ("/var/lib/dbus/machine-id") },
                                   dataDir().getChildFile ("mid"));

    return cached;
}
} // namespace ond
