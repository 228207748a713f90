#pragma once

#include "DawStemStream.h"

#include <functional>
#include <memory>
#include <optional>

namespace ond
{
/** One part's stem, streamed from its file for playback inside the host's timeline. */
struct DawStemSlot
{
    int partIndex = -1;                    ///< the part it belongs to; at most one slot per part
    std::shared_ptr<DawStemStream> stream; ///< the stem at the host rate of opening time
    double startSec = 0.0;                 ///< host time at which sample 0 plays (the take's start)
};

/** Where the host's transport is in one audio block. */
struct DawHostPosition
{
    double seconds = 0.0;    ///< host time of the block's first sample
    double sampleRate = 0.0; ///< the host's
    std::optional<double> loopStartSeconds; ///< host time of the loop's start while the host loops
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
