#pragma once

#include <juce_core/juce_core.h>

namespace ond
{
/** One alignment of a stem to the take, as kept in the align cache under its stem key.
    A plain value, copied freely.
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

    /** Whether the entry carries a correction of the user's (a shift or a stretch). */
    bool isCorrected() const { return shiftMs != 0.0 || stretch != 1.0; }
};
} // namespace ond
