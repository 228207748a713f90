#pragma once

#include "DawStemWindow.h"

#include <memory>

namespace ond
{
/** One host-synced stem played from its file at the host rate. The audio thread plays what
    two windows hold while the read-ahead thread keeps them filled: the play window follows
    the host's position, a few seconds ahead of it, and keeps what was played before it (a
    loop that jumps back that far plays at once); the cue window holds the start of the
    host's loop (a longer loop's jump back plays at once too). A stem no longer than the play
    window is read whole once and played from memory. What the windows do not hold (right
    after a jump to a place heard neither just before nor at the loop start) is added once
    it has been read: nothing is ever played at another place than its own.
*/
class DawStemStream
{
public:
    /** Plays what `reader` reads (at the host rate); `temporary`, a file made for this stream
        alone, is deleted with it (none for a stem read in place).
    */
    DawStemStream (std::unique_ptr<juce::AudioFormatReader> reader, const juce::File& temporary);
    ~DawStemStream();

    /** The stem's length in samples. Any thread. */
    juce::int64 length() const noexcept { return totalLength; }

    /** The stem's channels, at least one. Any thread. */
    int numChannels() const noexcept { return channels; }

    //==============================================================================
    // Audio thread: never waits, locks, allocates or touches the file.

    /** Says where the host is: the stem position of the block's first sample and that of the
        host's loop start (negative when it does not loop), each clamped to the stem. */
    void follow (juce::int64 position, juce::int64 loopStart) noexcept;

    /** Adds the held samples of positions [first, first + count), which lie inside the stem,
        to `buffer` from sample `bufferStart` on (a mono stem on every channel). Returns how
        many it added.
    */
    int addTo (juce::AudioBuffer<float>& buffer, int bufferStart, juce::int64 first, int count) const noexcept;

    /** Whether it holds all of positions [first, first + count). */
    bool holds (juce::int64 first, int count) const noexcept;

    //==============================================================================
    // The read-ahead thread; before the stream is installed, the thread that made it.

    /** Reads one piece of what the windows lack. False once they hold what they should. */
    bool readAhead();

    /** Fills the windows for a host at stem position `position`, before the stream plays. */
    void fillFrom (juce::int64 position);

private:
    template <typename Visit>
    juce::int64 cover (juce::int64 first, int count, Visit&& visit) const noexcept;

    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::File temporary;
    juce::int64 totalLength;
    int channels;
    bool resident;             ///< the play window holds the whole stem
    int ahead, lead, piece;    ///< in samples: read-ahead, the cue's lead before the loop start, one read
    DawStemWindow play, cue;
    std::atomic<juce::int64> wanted { 0 }, wantedLoop { -1 };
    juce::int64 cueStart = -1; ///< where the cue window was last restarted; read-ahead thread

    JUCE_DECLARE_NON_COPYABLE (DawStemStream)
};
} // namespace ond
