#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <mutex>

namespace ond
{
/** The files that renders are writing, or have written and not yet handed over.

    A render claims its destination before it starts and keeps the claim until its completion
    has been handled on the message thread; the clean-up of transient files deletes only
    through deleteUnlessClaimed, so it never removes a file that a render is producing.
    Thread-safe; claims may outlive this object.
*/
class RendersInFlight
{
public:
    /** Held while `file` is being produced; the claim ends when the last copy is destroyed. */
    using Claim = std::shared_ptr<const void>;

    RendersInFlight();

    /** Claims `file` (any thread). */
    [[nodiscard]] Claim claim (const juce::File& file);

    /** Whether a render holds a claim on `file`. */
    bool isClaimed (const juce::File& file) const;

    /** Every file a render holds a claim on. */
    juce::Array<juce::File> claimedFiles() const;

    /** Deletes `file` unless it is claimed; no claim can start while this runs. True when deleted. */
    bool deleteUnlessClaimed (const juce::File& file);

private:
    struct Registry
    {
        std::mutex lock;
        std::map<juce::String, int> claims;
    };

    std::shared_ptr<Registry> registry;
};
} // namespace ond
