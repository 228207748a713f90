#pragma once

#include "engine/LiveSession.h"
#include "engine/workflows/WorkflowView.h"

namespace ond
{
class Engine;

/** The view as the workflows of one part see it. Whatever they show is kept in the part's
    LiveSession first (status line, generated view, check page), so the window shows it
    whenever it opens or shows this part; it reaches the window only while one is open and
    shows this part. A question with nobody to ask is not asked; the part's status line keeps
    its text. Message thread only.
*/
class PartView : public WorkflowView
{
public:
    PartView (Engine&, LiveSession&, int partIndex);

    /** The part these workflows belong to. */
    int part() const noexcept { return partIndex; }

    /** Whether this part is the one the engine shows (its window may be closed). */
    bool isShown() const;

    /** Whether a window shows this part now. */
    bool isSeen() const { return window() != nullptr; }

    /** Offers credits or an upgrade when a job failed for lack of credits; true when it
        did (the status line then holds the offer's message, and the caller shows no error
        of its own).
    */
    bool showOutOfCreditsIfNeeded (int httpStatus, const juce::String& error);

    void setStatus (const juce::String& text, bool busy) override;
    void showStage (const juce::String& text) override;
    void setError (const juce::String& text) override;
    void showOutOfCredits (int httpStatus, const juce::String& error) override;
    void updateFlowGating() override;
    void refreshSelectionVisuals() override;
    void updateGenerateLabel() override;
    void updatePartLabel() override;
    void showSyncControls() override;
    void showGeneratedView() override;
    void showPart() override;
    void confirm (const juce::String& text, std::function<void()> action, const juce::String& buttonText) override;
    void showMenu (std::vector<MenuItem> items, MenuAnchor anchor, std::function<void (int)> chosen) override;
    void flashRecordButton() override;
    void pulseInstruments() override;
    void showCaptcha() override;
    void captchaFallbackToBrowser() override;
    void offerAlignment() override;
    void chooseExportFile (const juce::String& title, const juce::File& suggested,
                           std::function<void (const juce::File&)> chosen) override;

private:
    /** The open window when it shows this part, else nullptr. */
    WorkflowView* window() const;

    Engine& engine;
    LiveSession& live;
    const int partIndex;
};
} // namespace ond
