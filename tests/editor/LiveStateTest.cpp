// The window as a view of the shown part: the user's choices go into the part and come back
// with it, and what a host save and restore do with a take while the window is open.

#include "ProcessorInternals.h"
#include "EditorFixture.h"
#include "ScriptedPlayHead.h"
#include "StateBlob.h"
#include "plugin/InstanceFiles.h"

namespace
{
// Each block lasts 512 / 48000 s, about 10.7 ms, so runBlocks (375) covers 192000 samples, exactly
// 4 s, and runBlocks (400) about 4.27 s.
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

/** The real processor and a window on it, as a host runs them. */
class LiveStateTest : public ::testing::Test
{
protected:
    // The play head is attached before prepareToPlay so the processor sees the scripted transport
    // from its first block, and loggedIn is set before the window is built so that clickRecord
    // finds Record enabled.
    void SetUp() override
    {
        processor.setPlayHead (&head);
        processor.prepareToPlay (rate, blockSize);
        ondtest::internals (processor).loggedIn = true;
        editor = std::make_unique<OndalureAudioProcessorEditor> (processor);
    }

    // The window is destroyed while the processor it views is still alive, and the play head is
    // detached before the members are torn down.
    void TearDown() override
    {
        editor.reset();
        processor.setPlayHead (nullptr);
    }

    // Feeds n blocks of noise through the processor with the scripted play head, as a host's audio
    // thread would.
    void runBlocks (int n) { ondtest::runNoiseBlocks (processor, head, random, rate, blockSize, n); }

    /** Presses the window's Record button and waits until the processor took it. */
    void clickRecord (bool expectArmed)
    {
        // Refreshes the button's enabled state first, since the assertion below fails the test if
        // Record is greyed out.
        editor->updateFlowGating();
        ASSERT_TRUE (editor->recordButton.isEnabled());
        // triggerClick delivers the click through the message queue, so the armed flag is polled
        // on the message loop for up to 2000 ms instead of being read at once.
        editor->recordButton.triggerClick();
        ASSERT_TRUE (ondtest::runMessageLoopUntil ([&] { return ondtest::internals (processor).armed.load() == expectArmed; }, 2000));
    }

    juce::MemoryBlock hostSave()
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    // Declared before processor so it is built first and destroyed last, since processor holds a
    // pointer to it.
    ondtest::ScriptedPlayHead head;
    OndalureAudioProcessor processor { ondtest::offlineAddresses() };
    std::unique_ptr<OndalureAudioProcessorEditor> editor;
    // A fixed seed makes the noise the same on every run.
    juce::Random random { 3 };
};

// ok is only checked with EXPECT_TRUE, so a parse failure is reported but the test goes on with
// whatever blob came back.
ondtest::StateBlob parse (const juce::MemoryBlock& block)
{
    bool ok = false;
    auto blob = ondtest::StateBlob::parse (block, ok);
    EXPECT_TRUE (ok);
    return blob;
}

juce::MemoryBlock bytesOf (const juce::File& f)
{
    juce::MemoryBlock data;
    f.loadFileAsData (data);
    return data;
}
} // namespace

TEST_F (LiveStateTest, PreviewButtonsInstrumentStyleAndPromptGoIntoThePartAndComeBack)
{
    // sendNotificationSync runs the window's listeners at once, so each toggle and the style
    // choice reach the live part before the next line.
    editor->recMuteButton.setToggleState (true, juce::sendNotificationSync);
    editor->genHalfButton.setToggleState (true, juce::sendNotificationSync);
    editor->instrumentToggles[5]->setToggleState (true, juce::sendNotificationSync);
    editor->styleBox.setText ("Bossa Nova", juce::sendNotificationSync);
    editor->promptEditor.setText ("warm, brushed\nsecond line");
    // The predicate never turns true, so this runs the loop for the full 50 ms, long enough for
    // the prompt's asynchronous change message.
    ondtest::runMessageLoopUntil ([] { return false; }, 50); // the editor tells of its change

    // Copies the live state into partRecords, so the checks below read the stored record, not the
    // window.
    processor.engine().saveIntoParts();
    const auto s = processor.partRecords()[0];

    EXPECT_TRUE (s.valid);
    EXPECT_TRUE (s.recMuted);
    // The two buttons are independent: recMute sets only recMuted and genHalf only genAttenuated.
    EXPECT_FALSE (s.recAttenuated);
    EXPECT_FALSE (s.genMuted);
    EXPECT_TRUE (s.genAttenuated);
    EXPECT_EQ (s.instrumentIdx, 5);
    EXPECT_EQ (s.style, "Bossa Nova");
    EXPECT_EQ (s.prompt, "warm, brushed\nsecond line");

    // Another part in the window, then this one again.
    processor.engine().addPart();
    // A style name the box does not list, so showing part 1 must leave the box unselected (id 0)
    // rather than match something else.
    processor.engine().part (1).live.style = "No such style";
    // Switching rewrites the window from the part record and the players' gains follow; part 1 has
    // no mute, so the recording plays at 1.0.
    processor.engine().showPart (1);
    EXPECT_FALSE (editor->recMuteButton.getToggleState());
    EXPECT_EQ (editor->selectedInstrument(), "");
    EXPECT_EQ (editor->styleBox.getSelectedId(), 0);
    EXPECT_EQ (editor->promptEditor.getText(), "");
    EXPECT_FLOAT_EQ (processor.recordingPlayer().gain.load(), 1.0f);

    // Showing part 0 again re-applies its stored mutes to the players, not only to the buttons.
    processor.engine().showPart (0);
    EXPECT_TRUE (editor->recMuteButton.getToggleState());
    EXPECT_TRUE (editor->genHalfButton.getToggleState());
    EXPECT_EQ (editor->selectedInstrument(), "Bass");
    EXPECT_EQ (editor->styleBox.getText(), "Bossa Nova");
    EXPECT_EQ (editor->promptEditor.getText(), "warm, brushed\nsecond line");
    EXPECT_FLOAT_EQ (processor.recordingPlayer().gain.load(), 0.0f);
    EXPECT_NEAR (processor.generatedPlayer().gain.load(), 0.501f, 0.001f);
}

TEST_F (LiveStateTest, AHostSaveWithTheWindowOpenKeepsTheTakeAndARunningTakeKeepsRecording)
{
    // Armed before the transport runs; the take starts once head.playing turns true at 10 s and
    // ppq 20, the values the saved recStartSec and recStartPpq must match.
    clickRecord (true);
    head.seconds = 10.0;
    head.ppq = 20.0;
    head.playing = true;
    runBlocks (400);

    // Saved while the take runs: it is kept and goes on.
    const auto during = parse (hostSave());
    // The blob carries the take under its entry name even while the file is still being written.
    EXPECT_NE (during.find ("recording_p0.ogg"), nullptr);
    EXPECT_TRUE (ondtest::internals (processor).recorder.recording.load());
    runBlocks (100);

    clickRecord (false);
    const auto take = processor.partRecordingFile (0);
    ASSERT_TRUE (ond::isUsableRecording (take));

    const auto after = parse (hostSave());
    EXPECT_TRUE (ond::isUsableRecording (take)) << "the clean-up of the save leaves the take alone";
    ASSERT_NE (after.find ("recording_p0.ogg"), nullptr);
    // Byte-for-byte: the saved entry is the file as it is on disk after the stop.
    EXPECT_EQ (after.find ("recording_p0.ogg")->data, bytesOf (take));

    // The part's XML names the same entry, which is how a restore pairs the part with its take.
    auto root = juce::parseXML (after.xml);
    auto* part = root->getChildByName ("Parts")->getChildByName ("Part");
    EXPECT_EQ (part->getStringAttribute ("recordingFile"), "recording_p0.ogg");
    EXPECT_EQ (part->getIntAttribute ("hasRec"), 1);
    EXPECT_DOUBLE_EQ (part->getDoubleAttribute ("recStartSec"), 10.0);
    EXPECT_DOUBLE_EQ (part->getDoubleAttribute ("recStartPpq"), 20.0);
}

TEST_F (LiveStateTest, ATakeArmedInTheWindowAndRecordedAfterItClosedIsSaved)
{
    clickRecord (true);
    // From here the take runs and stops with no window listening.
    editor.reset(); // the window closes before the host's transport starts

    head.seconds = 3.0;
    head.playing = true;
    runBlocks (300);
    // Ends the armed take through the processor itself, after 300 blocks, about 3.2 s, of playing
    // from 3 s.
    processor.pressRecord();

    // The window opens again before any save: it shows this take, not the older record.
    editor = std::make_unique<OndalureAudioProcessorEditor> (processor);
    EXPECT_TRUE (ondtest::internals (processor).recStartValid.load());
    EXPECT_DOUBLE_EQ (processor.takeStartSec(), 3.0);

    const auto saved = parse (hostSave());
    ASSERT_NE (saved.find ("recording_p0.ogg"), nullptr);
    EXPECT_EQ (saved.find ("recording_p0.ogg")->data, bytesOf (processor.partRecordingFile (0)));
}

TEST_F (LiveStateTest, ARestoredTakeShowsInTheWindow)
{
    clickRecord (true);
    head.seconds = 4.0;
    head.ppq = 8.0;
    head.playing = true;
    runBlocks (375); // 4 s
    clickRecord (false);
    const auto saved = hostSave();
    const auto take = bytesOf (processor.partRecordingFile (0));
    editor.reset();

    // A second processor gets nothing but the saved state, as when a host reopens the project.
    OndalureAudioProcessor restored { ondtest::offlineAddresses() };
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    auto window = std::make_unique<OndalureAudioProcessorEditor> (restored);

    EXPECT_EQ (bytesOf (restored.takeFile()), take);
    // The thumbnail may still be loading, so the test waits, under thumbnailLock, until it covers
    // more than 3.9 s of the 4 s take.
    ASSERT_TRUE (ondtest::runMessageLoopUntil ([&]
    {
        const juce::ScopedLock sl (restored.thumbnailLock());
        return restored.recordingThumbnail().isFullyLoaded() && restored.recordingThumbnail().getTotalLength() > 3.9;
    }));

    // Called directly so the info label is filled now rather than on the window's timer.
    window->timerCallback();
    EXPECT_EQ (window->recInfoLabel.getText(), "Start @ bar 3.1  (0:04)");
}

using ondtest::EditorTest;

TEST_F (EditorTest, ARefusedTakeSaysWhyInTheStatusLine)
{
    // The fixture's link refuses the press with this text, and the window must show it word for
    // word.
    ondtest::internals (processor).loggedIn = true;
    link->refusal = "Can't record at 384 kHz";
    editor->updateFlowGating();
    editor->recordButton.triggerClick();
    // The click goes through the message queue, so the test waits until the link has counted one
    // press.
    ASSERT_TRUE (ondtest::runMessageLoopUntil ([this] { return link->presses == 1; }, 1000));
    EXPECT_EQ (editor->statusLabel.getText(), "Can't record at 384 kHz");
}
