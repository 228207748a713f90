#pragma once

#include "AudioAligner.h"

namespace ond
{
/** One shift-and-stretch render of an aligned stem: everything a worker needs, copied.
    A plain value.
*/
struct StemRender
{
    juce::File source;     ///< the aligned stem's source (alignSource)
    double startSec = 0.0; ///< region start in the source
    double lenSec = 0.0;   ///< region length
    double shiftMs = 0.0;
    double stretch = 1.0;
    double leadSec = 0.0;  ///< silence in front of the rendered audio

    /** The silence in front of a file that lines up with the start of the host's project:
        the take's host start plus the region's own lead. */
    static double projectLead (double recStartSec, double alignLeadSilence)
    {
        return juce::jmax (0.0, recStartSec) + juce::jmax (0.0, alignLeadSilence);
    }

    /** Renders into `destination` (AudioAligner::renderAdjusted), which is replaced only by a
        whole render: a failed one leaves it as it was. False when the render failed, threw, or
        its file is gone by the time it returns. Blocking; worker thread.
    */
    bool renderTo (const juce::File& destination) const;
};
} // namespace ond
