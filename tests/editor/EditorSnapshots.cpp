// Renders the window in a few states to PNG files in the build folder (ONDALURE_SNAPSHOT_DIR),
// for a person to compare with the drawing rules. Each render is also checked for the colours
// that identify its state.

#include "ProcessorInternals.h"
#include "EditorFixture.h"

#include "TestEnvironment.h"
#include "core/Palette.h"

using ondtest::EditorTest;

using ondtest::snapshot;

// Sets a confirmed login and a busy status, then runs the gating update and one tick so the render
// shows the settled idle header.
TEST_F (EditorTest, SnapshotIdle)
{
    ondtest::internals (processor).loggedIn = true;
    ondtest::internals (processor).authConfirmed = true;
    editor->updateAuthUI();
    // The status text is built from UTF-8 bytes so its non-ASCII character survives the conversion
    // to juce::String.
    editor->setStatus (juce::String (juce::CharPointer_UTF8 ("Pro \xc2\xb7 120 credits")), true);
    editor->updateFlowGating();
    editor->timerCallback();

    const auto image = snapshot (*editor, "editor_idle");
    EXPECT_EQ (image.getPixelAt (2, 2), ond::bgTop) << "gradient at the top edge";
    // Only the red channel is compared here, within 2 steps, at the far corner (1079, 699), while
    // the top sample must match bgTop exactly.
    EXPECT_NEAR (image.getPixelAt (1079, 699).getRed(), ond::bgBot.getRed(), 2) << "and at the bottom edge";
}

TEST_F (EditorTest, SnapshotRecording)
{
    ondtest::internals (processor).loggedIn = true;
    editor->updateAuthUI();
    link->recording = true;
    link->armed = true;
    link->seconds = 12.34;
    link->account.maxRecordSec = 0;
    ondtest::internals (processor).lastProcessMs = juce::Time::currentTimeMillis();
    // The tick below brings the count from 51 to 50, the same point as the tenth tick of a
    // 60-count flash, where the glow reaches 1.
    editor->recordFlash = 51; // the record halo at its brightest
    editor->timerCallback();

    // The state is asserted before rendering, so a wrong state fails the test before the snapshot
    // is taken.
    ASSERT_EQ (editor->recordButton.icon, IconButton::stop);
    ASSERT_NEAR (editor->recordButton.glow, 1.0f, 1e-4f);
    const auto image = snapshot (*editor, "editor_recording");
    const auto centre = image.getPixelAt (656, 274);
    EXPECT_GT (centre.getRed(), 200) << "stop icon in red";
}

TEST_F (EditorTest, SnapshotInSyncWithAStem)
{
    const auto dir = processor.instanceDir();
    giveUsableRecording();
    const auto stem = ondtest::writeSineWav (dir.getChildFile ("stem.wav"), 44100.0, 1.0, 220.0);

    ondtest::internals (processor).loggedIn = true;
    ondtest::internals (processor).authConfirmed = true;
    ondtest::internals (processor).inSync = true;
    editor->updateAuthUI();
    editor->genWave.ownThumb->setSource (new juce::FileInputSource (stem));
    // The thumbnail loads on the message loop, so the loop runs until it is fully loaded;
    // rendering earlier could draw an incomplete wave.
    ASSERT_TRUE (ondtest::runMessageLoopUntil ([this] { return editor->genWave.ownThumb->isFullyLoaded(); }));
    editor->live().genSource = 3;
    editor->live().loadedStemFile = stem;
    editor->live().loadedStemVersion = 0;
    // The toggle is set without notification, so the generate label is refreshed by the explicit
    // call after it.
    editor->instrumentToggles[4]->setToggleState (true, juce::dontSendNotification);
    editor->updateGenerateLabel();
    editor->shiftBox.value = -35.0;
    editor->stretchBox.value = 1.012;
    editor->live().rings.generate->store (0.42f);
    editor->setStatus ("Drums stem aligned", false);
    editor->timerCallback();

    ASSERT_TRUE (editor->shiftBox.isVisible());
    ASSERT_FALSE (editor->clearButton.isVisible());
    snapshot (*editor, "editor_in_sync");
}

TEST_F (EditorTest, SnapshotErrorShown)
{
    ondtest::internals (processor).loggedIn = true;
    editor->updateAuthUI();
    editor->setError ("Stem server unreachable (HTTP 502)");
    const auto image = snapshot (*editor, "editor_error");
    const auto label = editor->statusLabel.getBounds();

    bool red = false;
    // Scans the label's bounds column by column and stops at the first pixel with red above 240
    // and green below 150; the error colour 0xFFFF6B6B passes with red 255 and green 107.
    for (int x = label.getX(); x < label.getRight() && ! red; ++x)
        for (int y = label.getY(); y < label.getBottom() && ! red; ++y)
            red = image.getPixelAt (x, y).getRed() > 240 && image.getPixelAt (x, y).getGreen() < 150;

    EXPECT_TRUE (red) << "ERROR in red";
}

TEST_F (EditorTest, SnapshotConfirmationOpen)
{
    editor->instrumentPulseOn = true;
    editor->timerCallback();
    // The confirm action is empty, so only the overlay's look is under test.
    editor->confirmOverlay.ask ("Clear this part? The recording and its stems will be deleted.", [] {}, "Clear");

    const auto image = snapshot (*editor, "editor_confirm");
    const auto card = image.getPixelAt (540, 300);
    EXPECT_LT (card.getRed(), ond::bgTop.getRed() + 30) << "dimmed card panel";
}
