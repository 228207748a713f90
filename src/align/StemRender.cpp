/*
 * Forwards the copied fields to AudioAligner::renderAdjusted; an exception or a missing
 * destination afterwards counts as failure.
 */
#include "StemRender.h"

namespace ond
{
bool StemRender::renderTo (const juce::File& destination) const
{
    try
    {
        return AudioAligner::renderAdjusted (source, startSec, lenSec, shiftMs, stretch, destination, leadSec)
               && destination.existsAsFile();
    }
    catch (...)
    {
        return false;
    }
}
} // namespace ond
