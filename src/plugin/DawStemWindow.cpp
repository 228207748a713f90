#include "DawStemWindow.h"

#include <limits>
#include <thread>

namespace ond
{
namespace
{
/** The begin of a window being restarted: no position is at or after it and before its end. */
constexpr auto nowhere = std::numeric_limits<juce::int64>::max();
} // namespace

DawStemWindow::DawStemWindow (int numChannels, int capacity)
    : ring (juce::jmax (1, numChannels), juce::jmax (1, capacity)), size (juce::jmax (1, capacity))
{
    for (int ch = 0; ch < ring.getNumChannels(); ++ch)
        cells.push_back (ring.getWritePointer (ch));
}

juce::Range<juce::int64> DawStemWindow::snapshot (juce::int64 first, int count) const noexcept
{
    // Every change that makes samples invalid first stores a later begin, then waits for
    // this flag to be clear: a begin loaded here is either already the later one, or the
    // change waits until the copy is done (both sides are sequentially consistent).
    const auto b = begin.load();
    const auto e = end.load();
    const auto from = juce::jmax (first, b);
    const auto to = juce::jmin (first + count, e);
    return from < to ? juce::Range<juce::int64> (from, to) : juce::Range<juce::int64> (first, first);
}

juce::Range<juce::int64> DawStemWindow::heldOf (juce::int64 first, int count) const noexcept
{
    reading.store (true);
    const auto range = snapshot (first, count);
    reading.store (false);
    return range;
}

juce::Range<juce::int64> DawStemWindow::addTo (juce::AudioBuffer<float>& buffer, int bufferStart,
                                               juce::int64 first, int count) const noexcept
{
    reading.store (true);
    const auto range = snapshot (first, count);

    if (! range.isEmpty())
    {
        const auto outStart = bufferStart + (int) (range.getStart() - first);
        const auto length = (int) range.getLength();
        const auto cell = (int) (range.getStart() % size);
        const auto firstPart = juce::jmin (length, size - cell);
        const auto channels = (int) cells.size();

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            const auto* from = cells[(size_t) juce::jmin (ch, channels - 1)];
            auto* to = buffer.getWritePointer (ch, outStart);
            juce::FloatVectorOperations::add (to, from + cell, firstPart);

            if (length > firstPart)
                juce::FloatVectorOperations::add (to + firstPart, from, length - firstPart);
        }
    }

    reading.store (false);
    return range;
}

void DawStemWindow::restart (juce::int64 position)
{
    begin.store (nowhere);
    waitUntilNotRead();
    end.store (position);
    begin.store (position);
}

void DawStemWindow::append (juce::AudioFormatReader& reader, int count)
{
    count = juce::jlimit (0, size, count);
    const auto from = end.load();
    const auto to = from + count;

    if (to - begin.load() > size)
    {
        begin.store (to - size);
        waitUntilNotRead();
    }

    const auto cell = (int) (from % size);
    const auto firstPart = juce::jmin (count, size - cell);
    readInto (reader, cell, from, firstPart);
    readInto (reader, 0, from + firstPart, count - firstPart);
    end.store (to);
}

void DawStemWindow::readInto (juce::AudioFormatReader& reader, int cell, juce::int64 position, int count)
{
    if (count <= 0)
        return;

    std::vector<float*> at;

    for (auto* channel : cells)
        at.push_back (channel + cell);

    // A failed read leaves silence rather than what the cells held before.
    if (! reader.read (at.data(), (int) at.size(), position, count))
        for (auto* channel : at)
            juce::FloatVectorOperations::clear (channel, count);
}

void DawStemWindow::waitUntilNotRead() const
{
    while (reading.load())
        std::this_thread::yield();
}
} // namespace ond
