/*
 * Moves recorded blocks from the audio thread to a thumbnail through an AbstractFifo over a fixed
 * two-channel ring. push writes on the audio thread. useTimeSlice runs on the thread registered in
 * the constructor; it drains everything ready under the owner's lock and advances the shared
 * position by each drained length.
 */
#include "ThumbnailFeed.h"

namespace ond
{
namespace
{
constexpr int drainIntervalMs = 20;
} // namespace

ThumbnailFeed::ThumbnailFeed (juce::AudioThumbnail& thumbToFeed, juce::CriticalSection& thumbLock,
                              juce::int64& thumbPosition, juce::TimeSliceThread& drainThread)
    : thumb (thumbToFeed), lock (thumbLock), position (thumbPosition), thread (drainThread)
{
    thread.addTimeSliceClient (this);
}

ThumbnailFeed::~ThumbnailFeed()
{
    thread.removeTimeSliceClient (this);
}

void ThumbnailFeed::push (const juce::AudioBuffer<float>& block)
{
    const auto numSamples = block.getNumSamples();
    const auto sourceChannels = block.getNumChannels();

    // A block goes in whole or not at all: with 1000 samples free, a 1024-sample block is dropped
    // rather than split, and empty blocks are ignored.
    if (numSamples <= 0 || sourceChannels <= 0 || fifo.getFreeSpace() < numSamples)
        return;

    const auto scope = fifo.write (numSamples);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        // Mono input feeds both ring channels: with one source channel, ch 1 reads channel 0.
        const auto src = juce::jmin (ch, sourceChannels - 1);

        if (scope.blockSize1 > 0)
            ring.copyFrom (ch, scope.startIndex1, block, src, 0, scope.blockSize1);

        if (scope.blockSize2 > 0)
            ring.copyFrom (ch, scope.startIndex2, block, src, scope.blockSize1, scope.blockSize2);
    }
}

void ThumbnailFeed::discardPending()
{
    fifo.read (fifo.getNumReady());
}

int ThumbnailFeed::useTimeSlice()
{
    const juce::ScopedLock sl (lock);

    const auto scope = fifo.read (fifo.getNumReady());

    auto addRange = [this] (int start, int length)
    {
        if (length <= 0)
            return;

        // A view into the ring: the thumbnail reads the samples in place.
        juce::AudioBuffer<float> view (ring.getArrayOfWritePointers(), numChannels, start, length);
        thumb.addBlock (position, view, 0, length);
        position += length;
    };

    addRange (scope.startIndex1, scope.blockSize1);
    addRange (scope.startIndex2, scope.blockSize2);
    return drainIntervalMs;
}
} // namespace ond
