/*
 * Keeps the slot list behind an atomic pointer. Writers copy the current list under `writers`,
 * edit the copy, and publish swaps it in, while the audio thread reads it through acquire and
 * release without a lock. `reading` is a single hazard pointer, so only one thread may hold a list
 * at a time. publish waits until that reader has left the old list before freeing it, then hands
 * the new streams to the read-ahead thread.
 */
#include "DawStemSlots.h"

#include "DawStems.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace ond
{
// Starting with an empty list keeps `current` from ever being null.
DawStemSlots::DawStemSlots() : current (new List()) {}

DawStemSlots::~DawStemSlots()
{
    // Only the current list is still alive here; publish frees each list it replaces.
    delete current.load();
}

const DawStemSlots::List& DawStemSlots::acquire() const
{
    // Announce the list before using it, and use it only if it is still the current one
    // after the announcement: a change that replaced it meanwhile waits for this block.
    auto* list = current.load();

    for (;;)
    {
        reading.store (list);
        auto* again = current.load();

        if (again == list)
            return *list;

        list = again;
    }
}

void DawStemSlots::release() const
{
    reading.store (nullptr);
}

void DawStemSlots::mixInto (juce::AudioBuffer<float>& buffer, const DawHostPosition& at, bool waitForReads) const
{
    // The host time is stored first, so hostPositionIn follows this block even while the loop
    // below waits.
    hostSeconds = at.seconds;
    const auto& list = acquire();
    followDawStems (list, at);

    if (waitForReads)
    {
        constexpr int stepMs = 1, longestWaitMs = 10000;

        // Each slot gets its own 10 s budget, and the read-ahead thread is hurried on every 1 ms
        // step.
        for (auto& slot : list)
            for (int waited = 0; ! holdsDawStemBlock (slot, at, buffer.getNumSamples()) && waited < longestWaitMs; waited += stepMs)
            {
                readAhead.hurry();
                juce::Thread::sleep (stepMs);
            }
    }

    mixDawStems (list, buffer, at);
    release();
}

void DawStemSlots::follow (const DawHostPosition& at) const
{
    hostSeconds = at.seconds;
    followDawStems (acquire(), at);
    release();
}

juce::int64 DawStemSlots::hostPositionIn (double startSec, double sampleRate) const
{
    const auto seconds = hostSeconds.load();
    // NaN marks "no block yet" and gives 0. Example: host at 12.5 s, stem placed at 10 s, 48 kHz
    // gives 120000.
    return std::isnan (seconds) ? 0 : (juce::int64) std::llround ((seconds - startSec) * sampleRate);
}

void DawStemSlots::install (int partIndex, std::shared_ptr<DawStemStream> shared, double startSec)
{
    const juce::ScopedLock sl (writers);
    // Reading `current` without the acquire handshake is enough here: only holders of `writers`
    // replace it.
    auto next = *current.load();
    auto slot = std::find_if (next.begin(), next.end(), [partIndex] (const DawStemSlot& s) { return s.partIndex == partIndex; });

    // This keeps at most one slot per part: an existing slot for the part is overwritten in place.
    if (slot == next.end())
        next.push_back ({ partIndex, std::move (shared), startSec });
    else
        *slot = { partIndex, std::move (shared), startSec };

    publish (std::move (next));
}

void DawStemSlots::remove (int partIndex)
{
    const juce::ScopedLock sl (writers);
    auto next = *current.load();
    next.erase (std::remove_if (next.begin(), next.end(), [partIndex] (const DawStemSlot& s) { return s.partIndex == partIndex; }),
                next.end());
    publish (std::move (next));
}

void DawStemSlots::clear()
{
    const juce::ScopedLock sl (writers);
    publish ({});
}

std::vector<DawStemSlot> DawStemSlots::slots() const
{
    const juce::ScopedLock sl (writers);
    return *current.load();
}

void DawStemSlots::publish (List next)
{
    std::vector<std::shared_ptr<DawStemStream>> streams;

    for (auto& slot : next)
        streams.push_back (slot.stream);

    count = (int) next.size();
    auto* old = current.exchange (new List (std::move (next)));

    // The old list is not freed while the audio thread still holds it.
    while (reading.load() == old)
        std::this_thread::yield();

    readAhead.setStreams (std::move (streams));
    // Deleting the old list drops its slots' references to their streams; a stream that the new
    // list or the read-ahead thread still holds stays alive.
    delete old;
}
} // namespace ond
