#pragma once

#include "DawStemSlot.h"

#include <atomic>
#include <vector>

namespace ond
{
/** The host-synced stems the audio thread plays, replaced by the pool and the message thread
    while the audio thread keeps reading, without the audio thread ever waiting or missing a
    block. A change builds the next list of slots beside the current one (the slots share
    their audio) and publishes it with one atomic exchange; the list the audio thread may
    still be reading is freed once it has let go of it (a hazard pointer for the one reader).
    Changes are serialised and may wait for the audio thread to finish one block.
*/
class DawStemSlots
{
public:
    DawStemSlots();
    ~DawStemSlots();

    /** Adds every slot at its place in the host timeline to `buffer` (mixDawStems). Audio
        thread; never waits, allocates or frees. */
    void mixInto (juce::AudioBuffer<float>& buffer, double seconds, double sampleRate) const;

    /** Makes `audio` part `partIndex`'s slot, played from host time `startSec`. */
    void install (int partIndex, juce::AudioBuffer<float>&& audio, double startSec);

    /** Removes part `partIndex`'s slot, if any. */
    void remove (int partIndex);

    /** Removes every slot. */
    void clear();

    /** Whether no slot is installed. Any thread. */
    bool empty() const noexcept { return count.load() == 0; }

    /** The slots installed now (sharing their audio). Not the audio thread. */
    std::vector<DawStemSlot> slots() const;

private:
    using List = std::vector<DawStemSlot>;

    /** Publishes `next` and frees the list it replaces once the audio thread let go of it.
        Called with `writers` held. */
    void publish (List next);

    juce::CriticalSection writers;
    std::atomic<const List*> current;
    mutable std::atomic<const List*> reading { nullptr };
    std::atomic<int> count { 0 };

    JUCE_DECLARE_NON_COPYABLE (DawStemSlots)
};
} // namespace ond
