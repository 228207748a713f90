#pragma once

#include "DawStemReadAhead.h"
#include "DawStemSlot.h"

#include <atomic>
#include <limits>
#include <vector>

namespace ond
{
/** The host-synced stems the audio thread plays, replaced by the pool and the message thread
    while the audio thread keeps reading, without the audio thread ever waiting or missing a
    block. A change builds the next list of slots beside the current one (the slots share
    their streams) and publishes it with one atomic exchange; the list the audio thread may
    still be reading is freed once it has let go of it (a hazard pointer for the one reader).
    Changes are serialised and may wait for the audio thread to finish one block. The
    installed streams are kept filled by the slots' own read-ahead thread.
*/
class DawStemSlots
{
public:
    DawStemSlots();
    ~DawStemSlots();

    /** Adds every slot at its place in the host timeline to `buffer` (mixDawStems). Audio
        thread; never allocates or frees, and waits only when `waitForReads` is set, which an
        offline render sets: until every slot holds the block's samples, at most 10 s each.
    */
    void mixInto (juce::AudioBuffer<float>& buffer, const DawHostPosition& at, bool waitForReads = false) const;

    /** Tells every slot where the stopped host is, so that its samples there are read before
        the host plays. Audio thread; never waits, allocates or frees.
    */
    void follow (const DawHostPosition& at) const;

    /** The sample of a stem placed at host time `startSec` that the host was at in its last
        block (0 before any). Any thread.
    */
    juce::int64 hostPositionIn (double startSec, double sampleRate) const;

    /** Makes `stream` part `partIndex`'s slot, played from host time `startSec`. */
    void install (int partIndex, std::shared_ptr<DawStemStream> stream, double startSec);

    /** Removes part `partIndex`'s slot, if any. */
    void remove (int partIndex);

    /** Removes every slot. */
    void clear();

    /** Whether no slot is installed. Any thread. */
    bool empty() const noexcept { return count.load() == 0; }

    /** The slots installed now (sharing their streams). Not the audio thread. */
    std::vector<DawStemSlot> slots() const;

private:
    using List = std::vector<DawStemSlot>;

    /** The current list, announced as read until release(). Audio thread. */
    const List& acquire() const;
    void release() const;

    /** Publishes `next` and frees the list it replaces once the audio thread let go of it.
        Called with `writers` held. */
    void publish (List next);

    mutable DawStemReadAhead readAhead; /// hurried by an offline render
    juce::CriticalSection writers;
    std::atomic<const List*> current;
    mutable std::atomic<const List*> reading { nullptr };
    std::atomic<int> count { 0 };
    mutable std::atomic<double> hostSeconds { std::numeric_limits<double>::quiet_NaN() };

    JUCE_DECLARE_NON_COPYABLE (DawStemSlots)
};
} // namespace ond
