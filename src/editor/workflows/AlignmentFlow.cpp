/*
 * Sets up AlignmentFlow on the shared workflow context; its constructor hands processor, window,
 * live state and job scope to the Workflow base.
 */
#include "editor/workflows/AlignmentFlow.h"

namespace ond
{
AlignmentFlow::AlignmentFlow (const WorkflowContext& c) : Workflow (c) {}

void AlignmentFlow::reRenderAligned() {}
void AlignmentFlow::previewAdjustment() {}
void AlignmentFlow::alignPromptChosen (bool) {}
void AlignmentFlow::loadAlignedCroppedStem (int, const juce::String&, const juce::File&, double, double) {}
void AlignmentFlow::alignLoadedStemAndSync() {}
void AlignmentFlow::enterSyncCompare (const juce::File&, bool) {}
void AlignmentFlow::saveAlignToCache() {}
void AlignmentFlow::loadAlignFromCache() {}
void AlignmentFlow::cleanupTransients() {}
} // namespace ond
