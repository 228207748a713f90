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

bool StemRender::renderReplacing (const juce::File& target) const
{
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    return renderTo (temporary.getFile()) && temporary.overwriteTargetFileWithTemporary();
}
} // namespace ond
