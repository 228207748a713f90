#include "DawStemSlots.h"

#include "DawStems.h"

#include <algorithm>
#include <thread>

namespace ond
{
DawStemSlots::DawStemSlots() : current (new List()) {}

DawStemSlots::~DawStemSlots()
{
    delete current.load();
}

void DawStemSlots::mixInto (juce::AudioBuffer<float>& buffer, double seconds, double sampleRate) const
{
    // Announce the list before using it, and use it only if it is still the current one
    // after the announcement: a change that replaced it meanwhile waits for this block.
    auto* list = current.load();

    for (;;)
    {
        reading.store (list);
        auto* again = current.load();

        if (again == list)
            break;

        list = again;
    }

    mixDawStems (*list, buffer, seconds, sampleRate);
    reading.store (nullptr);
}

void DawStemSlots::install (int partIndex, juce::AudioBuffer<float>&& audio, double startSec)
{
    auto shared = std::make_shared<const juce::AudioBuffer<float>> (std::move (audio));

    const juce::ScopedLock sl (writers);
    auto next = *current.load();
    auto slot = std::find_if (next.begin(), next.end(), [partIndex] (const DawStemSlot& s) { return s.partIndex == partIndex; });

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
    count = (int) next.size();
    auto* old = current.exchange (new List (std::move (next)));

    while (reading.load() == old)
        std::this_thread::yield();

    delete old;
}
} // namespace ond
