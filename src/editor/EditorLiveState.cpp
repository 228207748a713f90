// Showing the shown part: its choices, preview toggles, both waveform views and status line.

#include "PluginEditor.h"

#include "core/CheckedAudioSource.h"
#include "plugin/InstanceFiles.h"

void OndalureAudioProcessorEditor::showPart()
{
    showChoices();
    showPreviewButtons();
    showGeneratedView();
    showCaptcha();

    recWave.position = 0.0;
    recWave.repaint();
    // -1 matches no source value (0, 1, or 2 for sync), so the next tick's
    // tickSelectionAndTransport refreshes the selection visuals and sync controls.
    lastSelectionSource = -1;

    updateGenerateLabel();
    refreshSelectionVisuals();
    showSyncControls();
    updatePartLabel();
    showStatusLine();
}

void OndalureAudioProcessorEditor::showGeneratedView()
{
    const auto& state = live().generatedView;

    // The thumbnail is rebuilt only when the view's revision changes. A change clears the cache,
    // loads the file when it is usable or empties the thumbnail otherwise, and rewinds the cursor.
    // The preview fields below are copied on every call.
    if (state.revision != shownGeneratedRevision)
    {
        shownGeneratedRevision = state.revision;
        genWave.thumbCache.clear();

        if (ond::isUsableFile (state.file))
            genWave.ownThumb->setSource (new ond::CheckedAudioSource (state.file));
        else
            genWave.ownThumb->clear();

        genWave.position = 0.0;
    }

    genWave.previewActive = state.previewActive;
    genWave.previewTotalSec = state.previewTotalSec;
    genWave.previewShiftSec = state.previewShiftSec;
    genWave.previewStretch = state.previewStretch;
    genWave.repaint();
}

void OndalureAudioProcessorEditor::showStatusLine()
{
    const auto& status = live().status;

    // Empty status text leaves whatever line is currently showing.
    if (status.text.isEmpty())
        return;

    if (status.error)
        setError (status.text);
    else
        setStatus (status.text, status.busy);
}

//==============================================================================
void OndalureAudioProcessorEditor::showPreviewButtons()
{
    const auto& l = live();
    // The toggles are set without notification, so restoring them does not count as user clicks.
    // The gains are then applied explicitly.
    recMuteButton.setToggleState (l.recMuted, juce::dontSendNotification);
    genMuteButton.setToggleState (l.genMuted, juce::dontSendNotification);
    recHalfButton.setToggleState (l.recAttenuated, juce::dontSendNotification);
    genHalfButton.setToggleState (l.genAttenuated, juce::dontSendNotification);
    applyRecPreviewGain();
    applyGenPreviewGain();
}

void OndalureAudioProcessorEditor::showChoices()
{
    const auto& l = live();

    for (int i = 0; i < instrumentToggles.size(); ++i)
        instrumentToggles[i]->setToggleState (i == l.instrumentIdx, juce::dontSendNotification);

    // styleId stays 0 when no item's text equals the stored style, and setSelectedId(0) leaves the
    // box with no selection.
    auto styleId = 0;

    for (int i = 0; i < styleBox.getNumItems() && styleId == 0; ++i)
        if (styleBox.getItemText (i) == l.style)
            styleId = styleBox.getItemId (i);

    const auto prompt = l.prompt;
    styleBox.setSelectedId (styleId, juce::dontSendNotification);

    // The text is replaced only when it differs, and without a change message.
    if (promptEditor.getText() != prompt)
        promptEditor.setText (prompt, false);
}

void OndalureAudioProcessorEditor::choicesChanged()
{
    auto& l = live();
    const auto style = styleBox.getText(), prompt = promptEditor.getText();

    // Unchanged choices leave the project clean. Any difference stores both values and marks the
    // project dirty.
    if (style == l.style && prompt == l.prompt)
        return;

    l.style = style;
    l.prompt = prompt;
    processor.markProjectDirty();
}
