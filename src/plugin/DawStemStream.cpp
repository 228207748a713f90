#include "DawStemStream.h"

namespace ond
{
namespace
{
constexpr double playSeconds = 16.0;  // the play window: read-ahead and what was just played
constexpr double aheadSeconds = 3.0;  // kept read beyond the host's position
constexpr double cueSeconds = 4.0;    // the cue window at the loop start
constexpr double leadSeconds = 0.5;   // ... from this much before it
constexpr double pieceSeconds = 0.25; // read at one go

int samples (double seconds, double rate)
{
    return juce::jmax (1, (int) (seconds * rate));
}
} // namespace

DawStemStream::DawStemStream (std::unique_ptr<juce::AudioFormatReader> source, const juce::File& temporaryFile)
    : reader (std::move (source)),
      temporary (temporaryFile),
      totalLength (juce::jmax ((juce::int64) 0, reader->lengthInSamples)),
      channels (juce::jmax (1, (int) reader->numChannels)),
      resident (totalLength <= samples (playSeconds, reader->sampleRate)),
      ahead (samples (aheadSeconds, reader->sampleRate)),
      lead (samples (leadSeconds, reader->sampleRate)),
      piece (samples (pieceSeconds, reader->sampleRate)),
      play (channels, resident ? (int) juce::jmax ((juce::int64) 1, totalLength) : samples (playSeconds, reader->sampleRate)),
      cue (channels, resident ? 1 : samples (cueSeconds, reader->sampleRate))
{
}

DawStemStream::~DawStemStream()
{
    reader.reset(); // closes the file before it is deleted

    if (temporary != juce::File())
        temporary.deleteFile();
}

void DawStemStream::follow (juce::int64 position, juce::int64 loopStart) noexcept
{
    wanted.store (juce::jlimit ((juce::int64) 0, totalLength, position));
    wantedLoop.store (loopStart < 0 ? -1 : juce::jmin (totalLength, loopStart));
}

template <typename Visit>
juce::int64 DawStemStream::cover (juce::int64 first, int count, Visit&& visit) const noexcept
{
    // The play window's part, then the cue window's for what lies before and after it.
    const auto end = first + count;
    const auto played = visit (play, first, count);

    if (played.isEmpty())
        return visit (cue, first, count).getLength();

    return played.getLength()
         + visit (cue, first, (int) (played.getStart() - first)).getLength()
         + visit (cue, played.getEnd(), (int) (end - played.getEnd())).getLength();
}

int DawStemStream::addTo (juce::AudioBuffer<float>& buffer, int bufferStart, juce::int64 first, int count) const noexcept
{
    return (int) cover (first, count, [&] (const DawStemWindow& window, juce::int64 from, int n)
    {
        return n > 0 ? window.addTo (buffer, bufferStart + (int) (from - first), from, n) : juce::Range<juce::int64> (from, from);
    });
}

bool DawStemStream::holds (juce::int64 first, int count) const noexcept
{
    return cover (first, count, [] (const DawStemWindow& window, juce::int64 from, int n)
    {
        return n > 0 ? window.heldOf (from, n) : juce::Range<juce::int64> (from, from);
    }) == count;
}

bool DawStemStream::readAhead()
{
    if (resident)
    {
        const auto end = play.held().getEnd();

        if (end < totalLength)
            play.append (*reader, (int) juce::jmin ((juce::int64) piece, totalLength - end));

        return play.held().getEnd() < totalLength;
    }

    const auto position = wanted.load();
    const auto loopStart = wantedLoop.load();
    const auto continues = [] (juce::Range<juce::int64> r, juce::int64 p) { return r.getStart() <= p && p <= r.getEnd(); };

    // The play window goes on from the host's position, or from where the cue window stops
    // holding it; a window that does not reach there starts again from there.
    if (! continues (play.held(), position))
    {
        const auto cued = cue.held();
        const auto from = cued.contains (position) ? cued.getEnd() : position;

        if (! continues (play.held(), from))
            play.restart (from);
    }

    const auto playTarget = juce::jmin (totalLength, position + ahead);
    auto more = false;

    if (const auto end = play.held().getEnd(); end < playTarget)
    {
        // Right after a jump, a short piece first: every stem then plays again a round sooner.
        const auto n = end - position < piece / 8 ? piece / 8 : piece;
        play.append (*reader, (int) juce::jmin ((juce::int64) n, playTarget - end));
        more = play.held().getEnd() < playTarget;
    }

    if (loopStart >= 0)
    {
        // A loop start that moves by less than a quarter of the lead (the host's figures
        // jitter) keeps the cue.
        const auto start = juce::jmax ((juce::int64) 0, loopStart - lead);

        if (cueStart < 0 || std::abs (start - cueStart) > lead / 4)
        {
            cue.restart (start);
            cueStart = start;
        }

        const auto cueTarget = juce::jmin (totalLength, cueStart + cue.capacity());

        if (const auto end = cue.held().getEnd(); end < cueTarget)
        {
            cue.append (*reader, (int) juce::jmin ((juce::int64) piece, cueTarget - end));
            more = more || cue.held().getEnd() < cueTarget;
        }
    }

    return more;
}

void DawStemStream::fillFrom (juce::int64 position)
{
    follow (position, -1);

    while (readAhead())
    {
    }
}
} // namespace ond
