#pragma once

#include "AudioAligner.h"

namespace ond
{
/** Places a Max-quality stem on the take and cuts it: the worker half of aligning a loaded stem.
    A plain value holding copies of everything the worker needs.
*/
struct StemAlignJob
{
    /** The lowest aligner confidence that is cut and shown. */
    static constexpr double minConfidence = 0.45;

    juce::File recording; ///< the part's take
    juce::File version;   ///< the full mix of the stem's version: it shares the stem's timeline
    juce::File stem;      ///< the stem to cut
    juce::File out;       ///< the aligned file

    bool hasRegion = false; ///< the stem server reported where the take lies in the version
    double regionStart = 0.0, regionEnd = 0.0, regionLead = 0.0;

    struct Outcome
    {
        AudioAligner::Result result;
        bool trimmed = false;
    };

    /** With a known region: cut it without analysis (confidence 1). Otherwise align the take
        against the version and cut the stem when the match is confident enough. Exceptions
        become failures ("trim failed", "align error"). Blocking; worker thread.
    */
    Outcome run() const;
};
} // namespace ond
