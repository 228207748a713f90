// The transport and waveform callbacks: record, play/pause, seeking and the instrument choice.

#include "PluginEditor.h"

// Returns the playback position in seconds of the player's first track. It divides the track's
// next read position in samples by its reader's sample rate, so 88200 samples at 44100 Hz gives
// 2.0 s. It returns 0 when there are no tracks, no reader source or a sample rate that is not
// positive.
double OndalureAudioProcessorEditor::readPosition (const ond::StemPlayer& player)
{
    if (player.tracks.empty())
        return 0.0;

    auto& track = *player.tracks.front();
    const auto rate = track.readerSource != nullptr ? track.readerSource->getAudioFormatReader()->sampleRate : 0.0;
    return rate > 0.0 ? (double) track.transport.getNextReadPosition() / rate : 0.0;
}

void OndalureAudioProcessorEditor::recordPressed()
{
    // A non-empty result is the reason recording was refused. The recording waveform is reset to
    // its start in either case.
    const auto refusal = link->pressRecord();

    recWave.position = 0.0;
    recWave.repaint();

    if (refusal.isNotEmpty())
        setStatus (refusal, false);
}

void OndalureAudioProcessorEditor::playPause()
{
    processor.playPausePreview();
}

void OndalureAudioProcessorEditor::seekBy (double deltaSeconds)
{
    // Seeks relative to the player being heard. In sync, or when preview source 0 is chosen, that
    // is the recording player; otherwise it is the generated one. At 12.5 s with a delta of -5,
    // this seeks to 7.5 s.
    const auto& reference = processor.previewInSync() || processor.previewSource() == 0 ? processor.recordingPlayer() : processor.generatedPlayer();
    processor.seekPlayback (readPosition (reference) + deltaSeconds);
}

void OndalureAudioProcessorEditor::waveformSeek (int side, double seconds)
{
    // Outside sync, a click on a waveform first switches the preview to that side, so the seek
    // lands on the side that was clicked.
    if (! processor.previewInSync())
        processor.choosePreviewSide (side);

    processor.seekPlayback (seconds);
}

void OndalureAudioProcessorEditor::instrumentChanged()
{
    // Starts from -1 so that the first ticked toggle wins and the loop stops there. If no toggle
    // is ticked, the index stays -1.
    live().instrumentIdx = -1;

    for (int i = 0; i < instrumentToggles.size() && live().instrumentIdx < 0; ++i)
        if (instrumentToggles[i]->getToggleState())
            live().instrumentIdx = i;

    // Changing the instrument leaves sync and puts the generated view's preview back to neutral:
    // inactive, zero length, zero shift and a stretch of 1.
    if (processor.previewInSync())
    {
        processor.leaveSync();
        live().generatedView.previewActive = false;
        live().generatedView.previewTotalSec = 0.0;
        live().generatedView.previewShiftSec = 0.0;
        live().generatedView.previewStretch = 1.0;
        showGeneratedView();
        showSyncControls();
    }

    live().alignedStemFile.clear();

    // Source 3 falls back to source 0. The preview moves back to side 0 and the change is
    // announced.
    if (live().genSource == 3)
    {
        live().genSource = 0;

        processor.choosePreviewSide (0);
        processor.notifyStateChanged();
    }

    updateGenerateLabel();
    refreshSelectionVisuals();
}
