#pragma once

#include "DawStemStream.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace ond
{
/** The thread that keeps the host-synced stems' windows filled: it reads one piece for each
    stem in turn (DawStemStream::readAhead), at once again while any lacks more, else every
    few milliseconds, when the host may have moved.
*/
class DawStemReadAhead : private juce::TimeSliceClient
{
public:
    DawStemReadAhead();
    ~DawStemReadAhead() override;

    /** Makes `streams` the ones it fills. A stream dropped from the list is not read again
        once the piece being read ends. Not the audio thread.
    */
    void setStreams (std::vector<std::shared_ptr<DawStemStream>> streams);

    /** Starts the next round at once. Takes a lock: only an audio thread that renders
        offline may call it.
    */
    void hurry();

private:
    int useTimeSlice() override;

    juce::TimeSliceThread thread { "Host-synced stems" };
    juce::CriticalSection lock; ///< guards `streams`; never held while reading
    std::vector<std::shared_ptr<DawStemStream>> streams;

    JUCE_DECLARE_NON_COPYABLE (DawStemReadAhead)
};
} // namespace ond
