#pragma once

#include <juce_core/juce_core.h>

namespace ond
{
/** The machine identifier sent with sign-in and job requests: 64 lower-case hex digits,
    the SHA-256 of a fixed salt, "|" and the raw machine identifier.

    The raw identifier is /etc/machine-id, else /var/lib/dbus/machine-id, else a random
    version-4 UUID kept in the file "mid" under ond::dataDir(). Computed once per process
    and cached; blocking on first use (file reads, possibly a write). Any thread.
*/
juce::String machineId();

/** The uncached computation behind machineId(): the first non-empty file of
    `rawSources`, else the fallback file (created with a new random identifier when
    missing or empty). Any thread.
*/
juce::String computeMachineId (const juce::Array<juce::File>& rawSources, const juce::File& fallbackFile);

/** A random identifier in the textual form of a version-4 UUID (36 characters). */
juce::String randomUuidText();
} // namespace ond
