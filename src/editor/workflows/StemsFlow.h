#pragma once

#include "editor/workflows/Workflow.h"
#include "editor/workflows/WorkflowLinks.h"

namespace ond
{
/** Stems of the versions: separation of a delivered version on the stem server, the
    Max-quality stem from the generation service (upgrade button), and the instrument
    picker (Transpose to). A shown stem goes to alignment. Message thread only.
*/
class StemsFlow : public Workflow, public VersionStems
{
public:
    StemsFlow (const WorkflowContext&, StemAlignment& alignment);

    /** The "Upgrade Sound Quality (Max)" button. */
    void onUpgradeQuality();

    /** The "Transpose to" button: shows the instrument picker. */
    void onTranspose();

    void playProcessVersion (int slot, bool autoPlay) override;
    void loadVersionInstrument (int slot, const juce::String& stemName) override;

private:
    StemAlignment& alignment;
};
} // namespace ond
