#pragma once

#include "engine/workflows/Workflow.h"
#include "engine/workflows/WorkflowLinks.h"
#include "stems/SeparationJob.h"
#include "stems/SunoStemJob.h"
#include "stems/VersionRegion.h"

#include <vector>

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

    /** True when showing the Max-quality `stem` of `slot` would start a new, charged Suno stem job. */
    bool wouldChargeUpgrade (int slot, const juce::String& stem) const;

    /** Shows the Max-quality `stem` of `slot`: from the align cache, the stem cache, a reuse
        job or a new Suno stem job. Starts a charged job without asking (callers ask first).
    */
    void loadSunoInstrument (int slot, const juce::String& stem);

private:
    /** Version slots are 0 and 1; a restored record with longer lists does not add any. */
    int slotCount() const;
    juce::File stemsFolder() const;
    bool stemShown() const;
    std::vector<SeparationJob::InstrPlan> allowedPlans() const;
    juce::StringArray allowedStemNames() const;
    double learnedPrepSeconds() const;

    /** Shows the aligned (or adjusted) file cached under the stem's key; false when there is none. */
    bool showCachedAlignment (int slot, const juce::String& stem, bool fromSuno);

    void separationDone (int slot, bool autoPlay, const juce::String& target,
                         const SeparationJob::Result& result, const VersionRegion& region);
    void separationFailed (int slot, bool autoPlay, const juce::String& message, int httpStatus);

    /** Asks before a charged Max-quality stem (with the account's cost) and refuses one that
        could never be placed against the take; otherwise shows it at once.
    */
    void requestSunoInstrument (int slot, const juce::String& stem);
    bool upgradeCanBePlaced (int slot) const;

    void runSunoStem (int slot, SunoStemJob::Request request);
    void sunoStemDone (int slot, const juce::String& stem, const SunoStemJob::Result& result, bool reuse);
    void showSunoStem (int slot, const juce::String& stem, const juce::File& file);

    StemAlignment& alignment;
};
} // namespace ond
