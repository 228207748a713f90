#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace ond
{
/** What the workflows show and ask, as the window sees it: the status line, refreshes after
    the shown part's live state changed, and the questions only a person can answer.

    Everything shown is also held by the engine (the part's LiveSession), so a window that
    opens later, or a part shown again, shows the same. A workflow of a part that is not
    shown, or with no window open, talks to no view at all (see PartView). Message thread only.
*/
class WorkflowView
{
public:
    virtual ~WorkflowView() = default;

    //==============================================================================
    // Status line (the shown part's LiveSession::status already holds the text)

    /** Shows `text` in the header; `busy` shows it in the accent colour. */
    virtual void setStatus (const juce::String& text, bool busy) = 0;

    /** Names the step a generation or an upgrade has reached (shown busy). While that job
        runs, the header keeps the step's name with the time since the job began beside it.
    */
    virtual void showStage (const juce::String& text) = 0;

    /** Shows "ERROR" with `text` as its tooltip. */
    virtual void setError (const juce::String& text) = 0;

    /** Offers credits or an upgrade for a job that failed for lack of credits (the caller
        decided it did).
    */
    virtual void showOutOfCredits (int httpStatus, const juce::String& error) = 0;

    //==============================================================================
    // Refreshes after a workflow changed the live state

    /** Enables each step's controls; call after changing a busy flag, the shown stem or the recording. */
    virtual void updateFlowGating() = 0;

    /** Colours of the version buttons and the generated view; also refreshes gating. */
    virtual void refreshSelectionVisuals() = 0;

    /** The generate button's text and the instrument toggles from the chosen instrument. */
    virtual void updateGenerateLabel() = 0;

    /** The part label and the previous / next-or-new buttons. */
    virtual void updatePartLabel() = 0;

    /** Clear visible exactly while not in sync; Shift and Stretch exactly while in sync,
        showing the part's correction.
    */
    virtual void showSyncControls() = 0;

    /** The lower waveform view from the part's LiveSession::generatedView. */
    virtual void showGeneratedView() = 0;

    /** The whole shown part: controls, views, status line and every refresh above. */
    virtual void showPart() = 0;

    //==============================================================================
    // Questions and attention

    /** Asks `text` on the confirmation overlay; `action` runs when `buttonText` is pressed. */
    virtual void confirm (const juce::String& text, std::function<void()> action, const juce::String& buttonText) = 0;

    /** One entry of a pop-up list: `id` is what the choice reports (never 0). */
    struct MenuItem
    {
        int id = 0;
        juce::String text;
        bool ticked = false;
    };

    /** Where a workflow's pop-up list opens. */
    enum class MenuAnchor { partLabel, transposeButton };

    /** Shows `items` at `anchor` (below the part label; left of the transpose button);
        `chosen` gets the item id (0 when dismissed) and runs only while the window is open.
    */
    virtual void showMenu (std::vector<MenuItem> items, MenuAnchor anchor, std::function<void (int)> chosen) = 0;

    /** Draws the eye to the record button (nothing usable recorded). */
    virtual void flashRecordButton() = 0;

    /** Draws the eye to the instruments card (no instrument chosen). */
    virtual void pulseInstruments() = 0;

    /** Shows the generation service's check page over the window (LiveSession::captchaPage),
        or hides it when that is empty.
    */
    virtual void showCaptcha() = 0;

    /** The page could not be shown inside the window: it opens in a browser. */
    virtual void captchaFallbackToBrowser() = 0;

    /** Offers to align the loaded stem ("Stem ready"). */
    virtual void offerAlignment() = 0;

    /** Asks where to export a stem (a save dialog titled `title`, starting at `suggested`);
        `chosen` gets the file, or no file when the dialog was dismissed.
    */
    virtual void chooseExportFile (const juce::String& title, const juce::File& suggested,
                                   std::function<void (const juce::File&)> chosen) = 0;
};
} // namespace ond
