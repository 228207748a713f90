#pragma once

#include "engine/workflows/AlignmentFlow.h"

namespace ond
{
/** Hands the aligned stem to the user, lined up with the start of the host's project:
    "Drag into Track" offers the file rendered ahead by the alignment for an operating-system
    drag into the host; a click exports it to a chosen WAV file. Message thread only.
*/
class ExportFlow : public Workflow
{
public:
    ExportFlow (const WorkflowContext&, AlignmentFlow& alignment);

    /** The drag-out button's click: asks for a file and renders the stem there. */
    void exportStem();

    /** The drag-out button's file: a copy of the render staged for the shown stem under a name
        of its own in the part's drag folder, else the last export of the same stem, else an
        empty file. Without a staged render one is started; the button asks again on every
        move of the same press, so the drag starts once it is there.
    */
    juce::File dragOutFile();

    /** The save dialog's choice: a name that becomes an existing ".wav" file is confirmed
        first, then the stem is exported there. */
    void exportChosenFile (const juce::File& file);

    /** Renders the stem into `target` (a temporary file beside it replaces it on success). */
    void exportTo (const juce::File& target);

    /** Shows an exported file in the file manager; tests replace it. */
    std::function<void (const juce::File&)> reveal = [] (const juce::File& f) { f.revealToUser(); };

private:

    AlignmentFlow& alignment;
};
} // namespace ond
