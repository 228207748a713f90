#pragma once

#include "plugin/UiSession.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class AlignPromptOverlay;
class CaptchaOverlay;

namespace ond
{
class WaveformDisplay;

/** What a workflow asks of the window: the status line, the out-of-credit prompt, the
    refresh of gating and selection colours, confirmations, the overlays, the two waveform
    views and the controls the workflows read and set. The window implements it; a test
    hands a workflow a fake. Message thread only.
*/
class WorkflowWindow
{
public:
    virtual ~WorkflowWindow() = default;

    //==============================================================================
    // Status line

    /** Shows `text` in the header; `busy` shows it in the accent colour. */
    virtual void setStatus (const juce::String& text, bool busy) = 0;

    /** Names the step a generation or an upgrade has reached (shown busy). While that job
        runs, the header keeps the step's name with the time since the job began beside it.
    */
    virtual void showStage (const juce::String& text) = 0;

    /** Shows "ERROR" with `text` as its tooltip. */
    virtual void setError (const juce::String& text) = 0;

    /** Offers credits or an upgrade when a job failed for lack of credits; true when shown
        (the caller then shows no error of its own).
    */
    virtual bool showOutOfCreditsIfNeeded (int httpStatus, const juce::String& error) = 0;

    //==============================================================================
    // Refreshes after a workflow changed the live state

    /** Enables each step's controls; call after changing a busy flag, the shown stem or the recording. */
    virtual void updateFlowGating() = 0;

    /** Colours of the version buttons and the generated view; also refreshes gating. */
    virtual void refreshSelectionVisuals() = 0;

    /** The generate button's text from the chosen instrument. */
    virtual void updateGenerateLabel() = 0;

    /** The part label and the previous / next-or-new buttons. */
    virtual void updatePartLabel() = 0;

    /** Clear visible exactly while not in sync; Shift and Stretch exactly while in sync. */
    virtual void showSyncControls() = 0;

    //==============================================================================
    // Confirmation and overlays

    /** Asks `text` on the confirmation overlay; `action` runs when `buttonText` is pressed. */
    virtual void confirm (const juce::String& text, std::function<void()> action, const juce::String& buttonText) = 0;

    /** Where a workflow's pop-up menu opens. */
    enum class MenuAnchor { partLabel, transposeButton };

    /** Shows `menu` in the window's look at `anchor` (below the part label; left of the
        transpose button); `chosen` gets the item id (0 when dismissed) and runs only while
        the window is open.
    */
    virtual void showMenu (juce::PopupMenu menu, MenuAnchor anchor, std::function<void (int)> chosen) = 0;

    /** Stops a take that is armed or recording and tells the host (before the take is used). */
    virtual void stopTake() = 0;

    /** The current take's length in seconds: the recorder's count, else the recording
        thumbnail's when the recorder has none.
    */
    virtual double takeSeconds() const = 0;

    /** Draws the eye to the record button (nothing usable recorded). */
    virtual void flashRecordButton() = 0;

    /** Draws the eye to the instruments card (no instrument chosen). */
    virtual void pulseInstruments() = 0;

    virtual CaptchaOverlay& captcha() = 0;
    virtual AlignPromptOverlay& alignPrompt() = 0;

    //==============================================================================
    // Waveform views: the recording (upper) and the generated side (lower)
    virtual WaveformDisplay& recordingView() = 0;
    virtual WaveformDisplay& generatedView() = 0;

    //==============================================================================
    // Controls

    /** The chosen instrument's name, empty when none is chosen. */
    virtual juce::String selectedInstrument() const = 0;

    /** The style box's text and the prompt editor's text. */
    virtual juce::String style() const = 0;
    virtual juce::String prompt() const = 0;

    /** The Shift box (milliseconds) and the Stretch box (factor). */
    virtual double shiftMs() const = 0;
    virtual double stretch() const = 0;

    /** Sets both boxes, snapped to their steps and ranges; their change callbacks run. */
    virtual void setShiftAndStretch (double shiftMs, double stretch) = 0;

    //==============================================================================
    // The whole live state of the part, controls and the processor's recording side included

    /** Snapshot of the shown part into `s` (the window's saveLiveStateInto). */
    virtual void saveLiveStateInto (UiSession& s) = 0;

    /** Makes `s` the shown part (the window's loadLiveStateFrom). */
    virtual void loadLiveStateFrom (const UiSession& s) = 0;

    /** Empties the shown part and deletes its recording and its files (the window's
        clearLiveState). The part's record is left alone: the next snapshot stores the result.
    */
    virtual void clearLiveState() = 0;
};
} // namespace ond
