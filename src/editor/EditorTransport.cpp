// The transport and waveform callbacks: record, play/pause, seeking and the instrument choice.

#include "PluginEditor.h"

bool OndalureAudioProcessorEditor::anyPlaying (const ond::StemPlayer& player)
{
    for (const auto& t : player.tracks)
        if (t->transport.isPlaying())
            return true;

    return false;
}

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
    const auto refusal = link->pressRecord();

    recWave.position = 0.0;
    recWave.repaint();

    if (refusal.isNotEmpty())
        setStatus (refusal, false);
}

void OndalureAudioProcessorEditor::playPause()
{
    auto& p = processor;

    const auto toggle = [&p] (std::initializer_list<ond::StemPlayer*> players)
    {
        bool playing = false;
        for (auto* player : players)
            playing = playing || anyPlaying (*player);

        if (! playing)
            p.previewPlaying = true;

        for (auto* player : players)
        {
            if (playing)
                player->stop();
            else
                player->play();
        }

        p.notifyStateChanged();
    };

    if (p.inSync)
    {
        if (hasUsableRecording())
            p.prepareRecordingPlayback();

        toggle ({ &p.recPlayer, &p.genPlayer });
    }
    else if (p.playSource == 1)
    {
        if (p.genPlayer.lengthSeconds() <= 0.0)
            return;

        toggle ({ &p.genPlayer });
    }
    else
    {
        if (! hasUsableRecording())
            return;

        p.prepareRecordingPlayback();
        toggle ({ &p.recPlayer });
    }
}

void OndalureAudioProcessorEditor::seekBy (double deltaSeconds)
{
    const auto& reference = processor.inSync || processor.playSource == 0 ? processor.recPlayer : processor.genPlayer;
    processor.seekPlayback (readPosition (reference) + deltaSeconds);
}

void OndalureAudioProcessorEditor::waveformSeek (int side, double seconds)
{
    if (! processor.inSync && processor.playSource != side)
    {
        (side == 0 ? processor.genPlayer : processor.recPlayer).stop();
        processor.playSource = side;
        processor.notifyStateChanged();
    }

    processor.seekPlayback (seconds);
}

void OndalureAudioProcessorEditor::instrumentChanged()
{
    auto& p = processor;

    live().instrumentIdx = -1;

    for (int i = 0; i < instrumentToggles.size() && live().instrumentIdx < 0; ++i)
        if (instrumentToggles[i]->getToggleState())
            live().instrumentIdx = i;

    if (p.inSync)
    {
        p.leaveSync();
        live().generatedView.previewActive = false;
        live().generatedView.previewTotalSec = 0.0;
        live().generatedView.previewShiftSec = 0.0;
        live().generatedView.previewStretch = 1.0;
        showGeneratedView();
        showSyncControls();
    }

    live().alignedStemFile.clear();

    if (live().genSource == 3)
    {
        live().genSource = 0;

        if (p.playSource != 0)
        {
            p.genPlayer.stop();
            p.playSource = 0;
            p.notifyStateChanged();
        }

        p.notifyStateChanged();
    }

    updateGenerateLabel();
    refreshSelectionVisuals();
}
