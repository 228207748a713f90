#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace ond
{
/** One part's stem, decoded into memory for playback inside the host's timeline. */
struct DawStemSlot
{
    int partIndex = -1;               ///< the part it belongs to; at most one slot per part
    std::shared_ptr<const juce::AudioBuffer<float>> audio; ///< the whole stem at the host rate of decoding time
    double startSec = 0.0;            ///< host time at which sample 0 plays (the take's start)
};

/** The latest decode asked for one part's slot: what the slot holds, or will hold once the
    decode ends. A decode installs its result only while its ticket is still the part's. */
struct DawStemRequest
{
    juce::File file;
    double startSec = 0.0;
    juce::int64 ticket = 0;
    std::function<juce::File()> fileToDecode; ///< run on the pool: may make the file first
};
} // namespace ond
