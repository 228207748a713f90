#pragma once

#include <juce_core/juce_core.h>

/** One alignment of a stem to the take, as kept in the editor's align cache under its stem key
    (version, "|", "L" local or "S" Max-quality, "|", instrument).
*/
struct AlignState
{
    juce::String aligned;  ///< the cropped, aligned stem file
    juce::String adjusted; ///< its latest shift/stretch render
    juce::String source;   ///< the file that was aligned
    double startSec = 0.0;
    double lenSec = 0.0;
    double leadSec = 0.0;
    double shiftMs = 0.0;
    double stretch = 1.0;
};
