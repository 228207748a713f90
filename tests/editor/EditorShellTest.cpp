/*
 * Covers the editor shell around the workflow: gain toggles that a part keeps across windows and
 * that map to player gains of 0, -6 dB or 1, and picking an instrument together with what it
 * resets. It also covers the size guard on playback, clicks on the waveforms, the record button
 * both through the link and with a real processor, detaching when the window closes, files that a
 * host save must leave in place, and the translucent menu windows. Most tests use the fixture's
 * editor; the TEST ones build their own processor and editor because they need several windows or
 * real recording.
 */
#include "ProcessorInternals.h"
#include "EditorFixture.h"

#include "TestEnvironment.h"

using ondtest::EditorTest;

TEST (EditorGains, ToggleStatesComeBackWithTheNextWindow)
{
    struct Case { bool recMute, recHalf, genMute, genHalf; };

    // Each case uses a new processor: a first window sets the toggles and is destroyed, and then a
    // second window must show them again.
    for (auto c : { Case { false, true, true, false }, Case { true, false, false, true }, Case { false, false, false, false } })
    {
        OndalureAudioProcessor processor { ondtest::offlineAddresses() };
        {
            OndalureAudioProcessorEditor first (processor);
            first.recMuteButton.setToggleState (c.recMute, juce::sendNotificationSync);
            first.recHalfButton.setToggleState (c.recHalf, juce::sendNotificationSync);
            first.genMuteButton.setToggleState (c.genMute, juce::sendNotificationSync);
            first.genHalfButton.setToggleState (c.genHalf, juce::sendNotificationSync);
        }

        // Overwrites both gains before the second window opens, so the expected values can only
        // come from the toggles the part stored.
        processor.recordingPlayer().gain = processor.generatedPlayer().gain = 0.25f; // anything: the part decides
        OndalureAudioProcessorEditor editor (processor);

        EXPECT_EQ (editor.recMuteButton.getToggleState(), c.recMute);
        EXPECT_EQ (editor.recHalfButton.getToggleState(), c.recHalf);
        EXPECT_EQ (editor.genMuteButton.getToggleState(), c.genMute);
        EXPECT_EQ (editor.genHalfButton.getToggleState(), c.genHalf);
        // 0.5011872 is -6 dB as a linear gain, and mute wins over it.
        EXPECT_FLOAT_EQ (processor.recordingPlayer().gain.load(), c.recMute ? 0.0f : c.recHalf ? 0.5011872f : 1.0f);
        EXPECT_FLOAT_EQ (processor.generatedPlayer().gain.load(), c.genMute ? 0.0f : c.genHalf ? 0.5011872f : 1.0f);
    }
}

TEST_F (EditorTest, MuteWinsOverMinusSixDecibels)
{
    struct Case { bool mute, half; float gain; };

    for (auto c : { Case { false, false, 1.0f }, Case { false, true, 0.5011872f }, Case { true, false, 0.0f },
                    Case { true, true, 0.0f } })
    {
        editor->genMuteButton.setToggleState (c.mute, juce::dontSendNotification);
        // Sets the opposite state first so that the click toggles it into `c.half` and runs the
        // handler that applies the gain.
        editor->genHalfButton.setToggleState (! c.half, juce::dontSendNotification);
        editor->genHalfButton.triggerClick(); // toggles and applies
        // The toggle may only change once the message loop runs.
        ondtest::runMessageLoopUntil ([&] { return editor->genHalfButton.getToggleState() == c.half; }, 1000);
        EXPECT_FLOAT_EQ (processor.generatedPlayer().gain.load(), c.gain) << c.mute << c.half;
        EXPECT_FLOAT_EQ (processor.recordingPlayer().gain.load(), 1.0f) << "sides are independent";
    }
}

TEST_F (EditorTest, GenerateLabelNamesThePickedInstrument)
{
    EXPECT_EQ (editor->selectedInstrument(), "");
    // Index 7 is labelled "Synth FX".
    editor->instrumentToggles[7]->setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (editor->selectedInstrument(), "Synth FX");
    EXPECT_EQ (editor->generateButton.getButtonText(), "Play Synth FX for Me");

    editor->instrumentToggles[4]->setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (editor->generateButton.getButtonText(), "Play Drums for Me");
    // The toggles form one radio group, so picking index 4 clears index 7.
    EXPECT_FALSE (editor->instrumentToggles[7]->getToggleState()) << "one radio group";
}

TEST_F (EditorTest, PickingAnInstrumentInSyncLeavesSyncAndDropsTheStem)
{
    ondtest::internals (processor).inSync = true;
    ondtest::internals (processor).playSource = 1;
    makeEditor();
    editor->live().genSource = 3;
    editor->live().alignedStemFile = "/tmp/aligned.wav";
    editor->genWave.previewActive = true;
    editor->genWave.previewStretch = 1.2;

    // Picking an instrument while in sync leaves sync, resets the preview source to 0, drops the
    // aligned stem and the preview stretch, and shows Clear again.
    editor->instrumentToggles[2]->setToggleState (true, juce::sendNotificationSync);

    EXPECT_FALSE (processor.previewInSync());
    EXPECT_EQ (editor->live().genSource, 0);
    EXPECT_EQ (processor.previewSource(), 0);
    EXPECT_TRUE (editor->live().alignedStemFile.isEmpty());
    EXPECT_FALSE (editor->genWave.previewActive);
    EXPECT_DOUBLE_EQ (editor->genWave.previewStretch, 1.0);
    EXPECT_TRUE (editor->clearButton.isVisible());
    EXPECT_FALSE (editor->shiftBox.isVisible());
    EXPECT_EQ (editor->generateButton.getButtonText(), "Play Piano for Me");
}

TEST_F (EditorTest, PlayNeedsARecordingLargerThan2048Bytes)
{
    ondtest::internals (processor).recordingFile = processor.partRecordingFile (0);
    // Exactly 2048 bytes is one byte too few for playback to start.
    processor.takeFile().replaceWithData (juce::MemoryBlock (2048, true).getData(), 2048);

    editor->playButton.triggerClick();
    ondtest::runMessageLoopUntil ([] { return false; }, 100);
    EXPECT_FALSE (processor.isPreviewPlaying());
    EXPECT_FALSE (ondtest::internals (processor).recPlaybackLoaded);

    giveUsableRecording();
    // Playback can only start once the processor has been prepared.
    processor.prepareToPlay (44100.0, 512);
    editor->playButton.triggerClick();
    ASSERT_TRUE (ondtest::runMessageLoopUntil ([this] { return processor.isPreviewPlaying(); }, 1000));
    EXPECT_TRUE (processor.recordingPlayer().isPlaying());

    // A second click stops the recording player.
    editor->playButton.triggerClick();
    ASSERT_TRUE (ondtest::runMessageLoopUntil ([this] { return ! processor.recordingPlayer().isPlaying(); }, 1000));
    processor.releaseResources();
}

TEST_F (EditorTest, ClickingTheOtherWaveformSwitchesThePreviewSourceUnlessInSync)
{
    const auto dir = juce::File::createTempFile ("gen");
    // Eight seconds long, so the seek to 3.0 s below lands inside the clip.
    const auto gen = ondtest::writeSineWav (dir.getChildFile ("v.wav"), 44100.0, 8.0);
    giveUsableRecording();
    processor.prepareToPlay (44100.0, 512);
    processor.prepareRecordingPlayback();
    processor.generatedPlayer().loadStem ("clip", gen);
    processor.recordingPlayer().play();

    // A seek on the generated waveform switches the preview to source 1 and stops the recording
    // player.
    editor->genWave.onSeek (3.0);
    EXPECT_EQ (processor.previewSource(), 1);
    EXPECT_FALSE (processor.recordingPlayer().isPlaying());
    // The generated player must sit within 10 ms of the seek target.
    EXPECT_NEAR (OndalureAudioProcessorEditor::readPosition (processor.generatedPlayer()), 3.0, 0.01);

    ondtest::internals (processor).inSync = true;
    editor->recWave.onSeek (0.5);
    EXPECT_EQ (processor.previewSource(), 1) << "in sync a click only seeks";

    processor.releaseResources();
    dir.deleteRecursively();
}

TEST_F (EditorTest, RecordButtonRunsTheRecordSequenceAndResetsTheWaveform)
{
    ondtest::internals (processor).loggedIn = true; // Record is enabled while signed in and the part has no take
    editor->updateFlowGating();
    editor->recWave.position = 12.0;
    editor->recordButton.triggerClick();
    // The record press reaches the link, which counts it, and the waveform position goes back to
    // 0.
    ASSERT_TRUE (ondtest::runMessageLoopUntil ([this] { return link->presses == 1; }, 1000));
    EXPECT_DOUBLE_EQ (editor->recWave.position, 0.0);
}

TEST_F (EditorTest, ClosingTheWindowDetachesItAndStopsThePreview)
{
    EXPECT_EQ (processor.engine().attachedView(), editor.get());
    EXPECT_TRUE (ondtest::internals (processor).onAuthChanged != nullptr);

    ondtest::internals (processor).previewPlaying = true;
    editor.reset();
    // Destroying the editor detaches it, clears the auth callback and stops the preview.
    EXPECT_EQ (processor.engine().attachedView(), nullptr);
    EXPECT_TRUE (ondtest::internals (processor).onAuthChanged == nullptr);
    EXPECT_FALSE (processor.isPreviewPlaying());
}

TEST_F (EditorTest, AHostSaveKeepsTheStagedDragFileAndTheFilesRendersWrite)
{
    auto& alignment = editor->alignmentFlow();
    const auto aligned = processor.partFolder (0).getChildFile ("aligned");
    ASSERT_TRUE (aligned.createDirectory());
    // Stages a drag file and marks it staged, then claims a render file that is still being
    // written; a host save must delete neither.
    const auto staging = alignment.dragOffer.stage ({ 0, "0|L|Bass" }, aligned);
    ASSERT_TRUE (staging.file.replaceWithText ("the stem lined up with the project start"));
    alignment.dragOffer.staged (staging, true);

    const auto writing = aligned.getChildFile ("adjusted_v1_Bass_L.wav");
    ASSERT_TRUE (writing.replaceWithText ("a render on its way"));
    // The claim lives until the end of the test, so it is still held while the state is saved.
    const auto claim = alignment.renders.claim (writing);

    juce::MemoryBlock state;
    processor.getStateInformation (state);

    EXPECT_TRUE (staging.file.existsAsFile()) << "the first drag after a save finds its file";
    EXPECT_TRUE (writing.existsAsFile());
}

TEST_F (EditorTest, MenuWindowsAddedAfterTheSnapshotBecomeTranslucentWithTheHandCursor)
{
    const auto before = editor->getChildren();
    juce::Component menu, item;
    menu.setOpaque (true);
    menu.addAndMakeVisible (item);
    editor->addAndMakeVisible (menu);

    editor->fixMenuWindow (before);

    EXPECT_FALSE (menu.isOpaque());
    EXPECT_EQ (menu.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    // The cursor change reaches the menu's own children too.
    EXPECT_EQ (item.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_EQ (editor->titleLabel.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor))
        << "children from before the menu are left alone";
    // The menu is a local object, so it is removed before it goes out of scope while the editor
    // lives on.
    editor->removeChildComponent (&menu);
}

TEST (EditorWithProcessor, RecordArmsATakeThatTheTimerStopsWhenTheHostFallsSilent)
{
    OndalureAudioProcessor processor { ondtest::offlineAddresses() };
    processor.prepareToPlay (48000.0, 512);
    ondtest::internals (processor).loggedIn = true;
    OndalureAudioProcessorEditor editor (processor);
    editor.updateFlowGating();
    ASSERT_TRUE (editor.recordButton.isEnabled());

    editor.recordButton.triggerClick();
    ASSERT_TRUE (ondtest::runMessageLoopUntil ([&] { return ondtest::internals (processor).armed.load(); }, 1000));
    EXPECT_TRUE (ondtest::internals (processor).recorder.active.load());
    // A fresh process time means the host is running, so the timer shows the armed text.
    ondtest::internals (processor).lastProcessMs = juce::Time::currentTimeMillis();
    editor.timerCallback();
    EXPECT_EQ (editor.recInfoLabel.getText(), "Armed - press Play in DAW");

    ondtest::internals (processor).recorder.recording = true; // as the audio thread does when the host starts
    // The take is recording, but the last process call was 300 ms ago, which the processor's check
    // treats as the host having fallen silent.
    ondtest::internals (processor).lastProcessMs = juce::Time::currentTimeMillis() - 300;
    ASSERT_TRUE (ondtest::runMessageLoopUntil ([&] { return ! ondtest::internals (processor).armed.load(); }, 1000)) << "the processor's check";
    editor.timerCallback();
    EXPECT_FALSE (ondtest::internals (processor).armed.load());
    EXPECT_FALSE (ondtest::internals (processor).recorder.active.load());
    EXPECT_FALSE (ondtest::internals (processor).recStoppedByHost.load());
    // The button's icon goes back to record once the take has stopped.
    EXPECT_EQ (editor.recordButton.icon, IconButton::record);

    processor.releaseResources();
}

TEST (EditorWithProcessor, ASecondPressStopsAnArmedTake)
{
    OndalureAudioProcessor processor { ondtest::offlineAddresses() };
    processor.prepareToPlay (48000.0, 512);
    ondtest::internals (processor).loggedIn = true;
    OndalureAudioProcessorEditor editor (processor);
    editor.updateFlowGating();

    editor.recordButton.triggerClick();
    ASSERT_TRUE (ondtest::runMessageLoopUntil ([&] { return ondtest::internals (processor).armed.load(); }, 1000));
    // Pressing again while armed disarms the take and stops the recorder.
    editor.recordButton.triggerClick();
    ASSERT_TRUE (ondtest::runMessageLoopUntil ([&] { return ! ondtest::internals (processor).armed.load(); }, 1000));
    EXPECT_FALSE (ondtest::internals (processor).recorder.active.load());

    processor.releaseResources();
}
