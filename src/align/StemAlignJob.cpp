/*
 * Runs one stem alignment on a worker: a reported region is trimmed directly, otherwise the take
 * is aligned against the version and the stem trimmed only when confident; exceptions from either
 * aligner call become failed outcomes.
 */
#include "StemAlignJob.h"

namespace ond
{
namespace
{
bool trim (const juce::File& stem, double start, double end, const juce::File& out, double lead)
{
    try
    {
        return AudioAligner::trimToRegion (stem, start, end, out, lead);
    }
    catch (...)
    {
        return false;
    }
}
} // namespace

StemAlignJob::Outcome StemAlignJob::run() const
{
    Outcome o;

    if (hasRegion)
    {
        o.trimmed = trim (stem, regionStart, regionEnd, out, regionLead);
        o.result.ok = o.trimmed;
        o.result.genStartSec = regionStart;
        o.result.genEndSec = regionEnd;
        o.result.confidence = 1.0;
        o.result.recLeadSec = regionLead;
        o.result.message = o.trimmed ? juce::String() : juce::String ("trim failed");
        return o;
    }

    try
    {
        o.result = AudioAligner::align (recording, version);
    }
    catch (...)
    {
        o.result = {};
        o.result.message = "align error";
        return o;
    }

    // Below minConfidence the aligner's result is still returned, with trimmed false and no file
    // cut.
    if (o.result.ok && o.result.confidence >= minConfidence)
        o.trimmed = trim (stem, o.result.genStartSec, o.result.genEndSec, out, o.result.recLeadSec);

    return o;
}
} // namespace ond
