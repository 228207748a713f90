// The copy between the window's live state and the current part's record, the reset of a
// part (Clear, a never-used part), and the host's save and restore of the project.

#include "PluginEditor.h"

#include "align/AudioAligner.h"
#include "core/CheckedAudioSource.h"
#include "plugin/InstanceFiles.h"

namespace
{
/** Shows `file` in `view` from its start, or empties the view when the file is not usable. */
void showFileIn (ond::WaveformDisplay& view, const juce::File& file)
{
    if (ond::isUsableFile (file))
        view.drawnThumb().setSource (new ond::CheckedAudioSource (file));
    else
        view.drawnThumb().clear();

    view.position = 0.0;
    view.repaint();
}

bool usable (const juce::String& path)
{
    return path.isNotEmpty() && ond::isUsableFile (juce::File (path));
}
} // namespace

//==============================================================================
void OndalureAudioProcessorEditor::saveLiveStateInto (OndalureAudioProcessor::UiSession& s)
{
    // Loaded before the host's latest restore: this live state is not the restored part's.
    if (shownRestore != processor.stateRestores.load())
        return;

    s.valid = true;
    savePreviewButtonsInto (s);

    alignmentFlow.saveAlignToCache();
    live.saveLiveStateInto (s);

    s.offsetMs = shiftBox.value;
    s.stretch = stretchBox.value;
    s.inSync = processor.inSync;
    s.genSelected = processor.playSource == 1;
    saveChoicesInto (s);
    processor.storeRecordingInto (s);
}

void OndalureAudioProcessorEditor::loadLiveStateFrom (const OndalureAudioProcessor::UiSession& s)
{
    leaveSync();
    live.loadLiveStateFrom (s);
    shiftBox.setValue (s.offsetMs);
    stretchBox.setValue (s.stretch);
    loadChoicesFrom (s);
    loadRecording (s);

    // On another machine the aligned stem is made again from its source before it is shown.
    alignmentFlow.recreateAlignedStems (s, [this, s]
    {
        showGeneratedSide (s);
        refreshSelectionVisuals();
        showSyncControls();
    });

    processor.recPlayer.stop();
    processor.genPlayer.stop();
    processor.previewPlaying = false;
    updateGenerateLabel();
    refreshSelectionVisuals();
    showSyncControls();
    loadPreviewButtonsFrom (s);
}

void OndalureAudioProcessorEditor::clearLiveState()
{
    resetLiveState();

    // The part's take and everything made from it.
    const auto part = processor.currentPartIdx;
    processor.clearDawStem (part);
    processor.recordingFile = processor.partRecordingFile (part);

    if (processor.recordingFile.existsAsFile())
        processor.recordingFile.deleteFile();

    processor.partFolder (part).deleteRecursively();
}

void OndalureAudioProcessorEditor::resetLiveState()
{
    leaveSync();
    live.clearPartFields();
    processor.jobRunner.resultReplaced (processor.currentPartIdx);

    showFileIn (genWave, {});
    for (auto* toggle : instrumentToggles)
        toggle->setToggleState (false, juce::dontSendNotification);
    promptEditor.clear();
    styleBox.setSelectedItemIndex (0, juce::dontSendNotification);

    auto& p = processor;
    p.armed = false;
    p.recStoppedByHost = false;
    link->stopRecording();
    p.recPlayer.stop();
    p.genPlayer.stop();
    p.previewPlaying = false;
    p.inSync = false;
    p.notifyStateChanged();
    loadRecording ({});

    p.playSource = 0;
    for (auto* b : { &recMuteButton, &genMuteButton, &recHalfButton, &genHalfButton })
        b->setToggleState (false, juce::dontSendNotification);
    applyRecPreviewGain();
    applyGenPreviewGain();

    updateGenerateLabel();
    refreshSelectionVisuals();
    showSyncControls();
}

//==============================================================================
void OndalureAudioProcessorEditor::installStateCallbacks()
{
    shownRestore = processor.stateRestores.load();

    processor.onBeforeSave = [this]
    {
        // Between a restore and this window's reload the live state is an older project's:
        // it is neither saved into the restored parts nor allowed to clean their files away.
        if (shownRestore != processor.stateRestores.load())
            return;

        saveLiveStateInto (processor.parts[(size_t) processor.currentPartIdx]);

        if (! live.busy.blocksInstanceCleanUp())
            processor.gcInstanceDir (alignmentFlow.filesInUse());
    };

    processor.onStateRestored = [this]
    {
        shownRestore = processor.stateRestores.load();
        const auto& current = processor.parts[(size_t) processor.currentPartIdx];

        // A part with nothing in it shows empty; its files (if any) came with the project.
        if (current.valid)
            loadLiveStateFrom (current);
        else
            resetLiveState();

        updatePartLabel();
        link->rebuildDawStems();
    };
}

//==============================================================================
void OndalureAudioProcessorEditor::leaveSync()
{
    if (! processor.inSync)
        return;

    processor.inSync = false;
    processor.recPlayer.stop();
    processor.genPlayer.stop();
    processor.notifyStateChanged();
    genWave.previewActive = false;
    showSyncControls();
}

void OndalureAudioProcessorEditor::loadRecording (const OndalureAudioProcessor::UiSession& s)
{
    processor.loadRecordingFrom (s);
    recWave.position = 0.0;
    recWave.repaint();
}

void OndalureAudioProcessorEditor::showGeneratedSide (const OndalureAudioProcessor::UiSession& s)
{
    if (! s.inSync)
    {
        const juce::File bottom (live.bottomFile);
        showFileIn (genWave, bottom);

        if (ond::isUsableFile (bottom) && s.genSelected && live.genSource != 0)
            processor.selectGenerated (bottom, false);

        return;
    }

    const juce::File aligned (live.alignedStemFile);
    showFileIn (genWave, aligned);
    live.genSource = 3;

    const auto adjustedUsable = usable (live.alignAdjustedFile);
    const auto shown = adjustedUsable ? juce::File (live.alignAdjustedFile) : aligned;
    live.bottomFile = shown.getFullPathName();
    processor.selectGenerated (shown, false);
    processor.setSyncMode (true, false);

    auto total = processor.recPlayer.lengthSeconds();
    if (processor.recPlayer.tracks.empty())
        total = processor.genPlayer.lengthSeconds();

    genWave.previewActive = true;
    genWave.previewTotalSec = juce::jmax (0.001, total);
    genWave.previewShiftSec = s.offsetMs / 1000.0;
    genWave.previewStretch = s.stretch;
    genWave.repaint();

    if ((s.offsetMs != 0.0 || s.stretch != 1.0) && ! adjustedUsable)
        alignmentFlow.reRenderAligned();
}

//==============================================================================
void OndalureAudioProcessorEditor::savePreviewButtonsInto (OndalureAudioProcessor::UiSession& s) const
{
    s.recMuted = recMuteButton.getToggleState();
    s.genMuted = genMuteButton.getToggleState();
    s.recAttenuated = recHalfButton.getToggleState();
    s.genAttenuated = genHalfButton.getToggleState();
}

void OndalureAudioProcessorEditor::loadPreviewButtonsFrom (const OndalureAudioProcessor::UiSession& s)
{
    recMuteButton.setToggleState (s.recMuted, juce::dontSendNotification);
    genMuteButton.setToggleState (s.genMuted, juce::dontSendNotification);
    recHalfButton.setToggleState (s.recAttenuated, juce::dontSendNotification);
    genHalfButton.setToggleState (s.genAttenuated, juce::dontSendNotification);
    applyRecPreviewGain();
    applyGenPreviewGain();
}

void OndalureAudioProcessorEditor::saveChoicesInto (OndalureAudioProcessor::UiSession& s) const
{
    s.instrumentIdx = -1;

    for (int i = 0; i < instrumentToggles.size() && s.instrumentIdx < 0; ++i)
        if (instrumentToggles[i]->getToggleState())
            s.instrumentIdx = i;

    s.style = styleBox.getText();
    s.prompt = promptEditor.getText();
}

void OndalureAudioProcessorEditor::loadChoicesFrom (const OndalureAudioProcessor::UiSession& s)
{
    for (int i = 0; i < instrumentToggles.size(); ++i)
        instrumentToggles[i]->setToggleState (i == s.instrumentIdx, juce::dontSendNotification);

    auto styleId = 0;

    for (int i = 0; i < styleBox.getNumItems() && styleId == 0; ++i)
        if (styleBox.getItemText (i) == s.style)
            styleId = styleBox.getItemId (i);

    styleBox.setSelectedId (styleId, juce::dontSendNotification);
    promptEditor.setText (s.prompt, false);
}
