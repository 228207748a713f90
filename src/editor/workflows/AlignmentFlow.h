#pragma once

#include "editor/workflows/Workflow.h"
#include "editor/workflows/WorkflowLinks.h"

namespace ond
{
/** Places the shown stem against the recording: crops it to its region or aligns it, shows
    it in sync, previews and re-renders the Shift and Stretch corrections, and keeps every
    alignment of the part in the cache. Message thread only.
*/
class AlignmentFlow : public Workflow, public StemAlignment
{
public:
    explicit AlignmentFlow (const WorkflowContext&);

    /** The Shift / Stretch boxes' commit: renders the adjusted stem. */
    void reRenderAligned();

    /** The Shift / Stretch boxes while dragging: live preview on the generated view. */
    void previewAdjustment();

    /** The align prompt's choice: auto-align, or just preview. */
    void alignPromptChosen (bool autoAlign);

    void loadAlignedCroppedStem (int version, const juce::String& instrument, const juce::File& stem,
                                 double lengthSec, double leadSec) override;
    void alignLoadedStemAndSync() override;
    void enterSyncCompare (const juce::File& file, bool fresh) override;
    void saveAlignToCache() override;
    void loadAlignFromCache() override;
    void cleanupTransients() override;
};
} // namespace ond
