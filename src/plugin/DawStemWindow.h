#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <vector>

namespace ond
{
/** A stretch of one stem's samples held in memory: the positions [begin, end), at most
    `capacity` of them, in a ring. One thread at a time (the writer) moves and fills it while
    the audio thread adds what it holds to its blocks. The writer never overwrites samples the
    audio thread may be copying: it first takes them out of the stretch, then waits until the
    audio thread is not inside addTo or heldOf (one copy, microseconds), then writes, then
    adds the new samples to the stretch.
*/
class DawStemWindow
{
public:
    DawStemWindow (int numChannels, int capacity);

    int capacity() const noexcept { return size; }

    /** Adds the samples of positions [first, first + count) that the window holds to `buffer`
        from sample `bufferStart` on: stem channel min(c, channels - 1) onto output channel c.
        Returns the positions added, an empty range when it holds none of them. Audio thread;
        never waits or allocates.
    */
    juce::Range<juce::int64> addTo (juce::AudioBuffer<float>& buffer, int bufferStart, juce::int64 first, int count) const noexcept;

    /** The positions of [first, first + count) that the window holds. Audio thread. */
    juce::Range<juce::int64> heldOf (juce::int64 first, int count) const noexcept;

    /** The positions it holds. Writer only. */
    juce::Range<juce::int64> held() const noexcept { return { begin.load(), end.load() }; }

    /** Drops every sample; the window fills from `position` on. Writer only. */
    void restart (juce::int64 position);

    /** Reads the `count` (at most the capacity) samples that follow the window's end from
        `reader`, dropping its oldest ones beyond its capacity. Writer only.
    */
    void append (juce::AudioFormatReader& reader, int count);

private:
    /** The positions of [first, first + count) held, read together with the reading flag set. */
    juce::Range<juce::int64> snapshot (juce::int64 first, int count) const noexcept;

    void readInto (juce::AudioFormatReader& reader, int cell, juce::int64 position, int count);
    void waitUntilNotRead() const;

    juce::AudioBuffer<float> ring;
    std::vector<float*> cells; ///< the ring's channels, taken once: the buffer is not touched again
    int size;
    std::atomic<juce::int64> begin { 0 }, end { 0 };
    mutable std::atomic<bool> reading { false }; ///< set while the audio thread copies

    JUCE_DECLARE_NON_COPYABLE (DawStemWindow)
};
} // namespace ond
