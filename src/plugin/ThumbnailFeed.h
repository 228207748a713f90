#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

namespace ond
{
/** Carries a take's input blocks from the audio thread to the live recording thumbnail.

    Adding a block to a `juce::AudioThumbnail` allocates and posts a change message, which
    the audio thread must not do. So the audio thread only copies each block into a
    preallocated ring, and a time slice on the recorder's thread adds what has arrived to
    the thumbnail under the thumbnail's lock, advancing the thumbnail position.
*/
class ThumbnailFeed : private juce::TimeSliceClient
{
public:
    /** `thumb`, `lock` and `position` belong to the owner and must outlive the feed. */
    ThumbnailFeed (juce::AudioThumbnail& thumb, juce::CriticalSection& lock,
                   juce::int64& position, juce::TimeSliceThread& thread);

    /** Stops draining; waits for a drain in progress. */
    ~ThumbnailFeed() override;

    /** Copies the first two channels of `block` into the ring; a block that does not fit
        whole is skipped. Audio thread; never allocates or waits.
    */
    void push (const juce::AudioBuffer<float>& block);

    /** Forgets the blocks not yet drained. Message thread, with the thumbnail's lock held
        (so it does not race the drain).
    */
    void discardPending();

private:
    int useTimeSlice() override;

    static constexpr int capacity = 65536;
    static constexpr int numChannels = 2;

    juce::AudioThumbnail& thumb;
    juce::CriticalSection& lock;
    juce::int64& position;
    juce::TimeSliceThread& thread;

    juce::AbstractFifo fifo { capacity };
    juce::AudioBuffer<float> ring { numChannels, capacity };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThumbnailFeed)
};
} // namespace ond
