#pragma once

#include <juce_core/juce_core.h>

namespace ond
{
/** Places a generated stem against the musician's recording and renders the placed stretch.

    Stateless and file to file: every function blocks and may run on any worker thread,
    several at once (on different destinations).
*/
class AudioAligner
{
public:
    /** Where the recording's music lies in the generated stem. A plain value, copied freely. */
    struct Result
    {
        bool ok = false;            ///< an alignment was computed
        double genStartSec = 0.0;   ///< start of the matching stretch in the generated stem
        double genEndSec = 0.0;     ///< end of the matching stretch in the generated stem
        double confidence = 0.0;    ///< best average cosine similarity, 0..1
        double tempoRatio = 1.0;    ///< always 1: the search does not warp time
        double recLeadSec = 0.0;    ///< start of the recording's active region
        juce::String message;       ///< reason of a failure, empty on success
        int bestLag = 0;            ///< genStartSec in analysis frames
        bool widened = false;       ///< the best lag lies beyond the 20-second window
    };

    /** Finds the stretch of `generated` that best matches the active region of `recording`
        by chroma cross-correlation, and logs one line to the aligner's log. The two files are
        analysed side by side on two threads.
        Never throws for bad input: failures come back with ok == false and a message.
        Blocking; call it from a worker thread.
    */
    static Result align (const juce::File& recording, const juce::File& generated);

    /** Writes source[startSec, endSec) as a 16-bit WAV with leadSec of silence in front and
        5 ms edge fades. False (and the destination untouched) for an unreadable source or an
        empty region; false when the destination cannot be written. Blocking; worker thread.
    */
    static bool trimToRegion (const juce::File& source, double startSec, double endSec,
                              const juce::File& destination, double leadSec);

    /** Like trimToRegion for lengthSec from startSec, corrected by shiftMs (positive: the stem
        moves earlier; negative: it moves later) and time-stretched by `stretch` (0.5..2,
        pitch kept). Blocking; worker thread.
    */
    static bool renderAdjusted (const juce::File& source, double startSec, double lengthSec,
                                double shiftMs, double stretch, const juce::File& destination,
                                double leadSec);
};
} // namespace ond
