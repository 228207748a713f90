#pragma once

#include <juce_core/juce_core.h>

namespace ond
{
/** What generation asks of the stems workflow when a version is delivered. Message thread. */
class VersionStems
{
public:
    virtual ~VersionStems() = default;

    /** Prepares the stems of the version in `slot`; with `autoPlay` the chosen
        instrument's stem is shown and played as soon as it is ready.
    */
    virtual void playProcessVersion (int slot, bool autoPlay) = 0;

    /** Shows the prepared stem `stemName` of the version in `slot`. */
    virtual void loadVersionInstrument (int slot, const juce::String& stemName) = 0;
};

/** What the stems workflow asks of alignment when a stem is shown. Message thread. */
class StemAlignment
{
public:
    virtual ~StemAlignment() = default;

    /** Crops a locally separated stem to the region the stem server reported and shows it in sync. */
    virtual void loadAlignedCroppedStem (int version, const juce::String& instrument, const juce::File& stem,
                                         double lengthSec, double leadSec) = 0;

    /** Aligns the loaded Max-quality stem (crop region or chroma aligner) and shows it in sync. */
    virtual void alignLoadedStemAndSync() = 0;

    /** Shows `file` as the aligned stem and starts the in-sync comparison. */
    virtual void enterSyncCompare (const juce::File& file, bool fresh) = 0;

    /** Stores the current alignment under the shown stem's key. */
    virtual void saveAlignToCache() = 0;

    /** Restores the shown stem's alignment from the cache, or clears it. */
    virtual void loadAlignFromCache() = 0;

    /** Deletes the current part's leftover renders unless a job may still need them. */
    virtual void cleanupTransients() = 0;
};
} // namespace ond
