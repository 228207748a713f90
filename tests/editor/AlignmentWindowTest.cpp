/*
 * Drives the editor's alignment flow end to end. SetUp writes a take and a stem into a fresh
 * folder and fills the processor internals and the editor's live state. The stem's mix is the
 * take's music delayed by 4 s, with unrelated chords laid over its start. Each test starts an
 * alignment, either directly through the flow or through the prompt overlay, and then waits in
 * settled() for the asynchronous work before it checks the status label, the boxes and the
 * processor's preview state.
 */
#include "ProcessorInternals.h"
#include "EditorFixture.h"
#include "align/AlignFixtures.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondtest;

// Every generated buffer and written file uses this rate, so the sample counts derived below all
// depend on it.
constexpr double rate = 22050.0;

/** The real window with a take and a Max-quality stem whose music is the take's, 4 s in. */
struct AlignmentWindow : EditorTest
{
    void SetUp() override
    {
        EditorTest::SetUp();
        const auto dir = freshFolder ("alignment-window");
        const auto music = chordSequence (rate, randomRoots (20, 9), 0.75);
        ondtest::internals (processor).recordingFile = writeWav (dir.getChildFile ("take.wav"), music, rate, 16);
        // The drag-out check at the end of the first test depends on this 3 s start: the offered
        // file is longer by this many seconds of samples.
        ondtest::internals (processor).recStartSec = 3.0;

        // The delay is 4.0 * 22050 = 88200 samples of silence in front of the take's music.
        auto mix = withSilenceInFront (music, (int) (4.0 * rate));
        const auto intro = chordSequence (rate, randomRoots (6, 31), 0.75);
        // The intro is copied over the leading silence on both channels. This gives the aligner
        // unrelated music to skip rather than plain silence.
        for (int ch = 0; ch < 2; ++ch)
            mix.copyFrom (ch, 0, intro, ch, 0, intro.getNumSamples());

        auto& live = editor->live();
        live.generatedVersions = { writeWav (dir.getChildFile ("version.wav"), mix, rate, 16).getFullPathName() };
        live.loadedStemFile = writeWav (dir.getChildFile ("suno_keys.wav"), mix, rate, 16);
        live.loadedStemInstrument = "Keys";
        live.loadedStemVersion = 0;
        live.loadedFromSuno = true;
    }

    bool settled()
    {
        // This polls the message loop for up to 20000 ms. It returns false on timeout, so the
        // ASSERTs below stop the test instead of checking a half-finished state.
        return runMessageLoopUntil ([this]
        {
            const auto& busy = editor->live().busy;
            return ! busy.aligning && ! busy.renderInFlight && ! editor->alignmentFlow().dragOffer.isStaging();
        }, 20000);
    }
};

TEST_F (AlignmentWindow, AlignsShowsTheBoxesReRendersOnCommitAndOffersTheDrag)
{
    editor->alignmentFlow().alignLoadedStemAndSync();
    ASSERT_TRUE (settled());
    EXPECT_TRUE (editor->statusLabel.getText().startsWith ("Aligned @")) << editor->statusLabel.getText();
    EXPECT_TRUE (editor->shiftBox.isVisible());
    EXPECT_FALSE (editor->clearButton.isVisible());
    EXPECT_TRUE (editor->genWave.previewActive);

    // Dragging the Shift box previews; releasing it renders.
    editor->shiftBox.setValue (120.0);
    EXPECT_DOUBLE_EQ (editor->genWave.previewShiftSec, 0.12);
    // Only the commit starts a re-render, so the test has to wait for the flow to settle again.
    editor->shiftBox.onCommit (120.0);
    ASSERT_TRUE (settled());
    EXPECT_TRUE (editor->statusLabel.getText().startsWith ("Adjust: shift 120ms")) << "shortened to the header";

    const auto offered = editor->dragOutButton.getFileToDrag();
    ASSERT_TRUE (offered.existsAsFile());
    EXPECT_EQ (offered.getParentDirectory(), processor.instanceDir().getChildFile ("dragged/p0"));
    // With rate 22050 the padding is llround(3.0 * 22050) = 66150 samples, added to the length of
    // the adjusted render.
    EXPECT_EQ (readAudio (offered).getNumSamples(),
               (int) std::llround (3.0 * rate) + readAudio (juce::File (editor->live().alignAdjustedFile)).getNumSamples());
}

TEST_F (AlignmentWindow, TheAlignPromptAlignsOrJustPreviews)
{
    editor->alignPromptOverlay.offer();
    // The preview button closes the prompt without aligning. One generated track plays, and it is
    // not in sync.
    editor->alignPromptOverlay.previewButton.triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([this] { return ! editor->alignPromptOverlay.isVisible(); }));
    EXPECT_EQ (processor.generatedPlayer().tracks.size(), 1u);
    EXPECT_FALSE (processor.previewInSync());

    editor->alignPromptOverlay.offer();
    editor->alignPromptOverlay.alignButton.triggerClick();
    // The test waits for aligning to become true first. Otherwise settled() could return at once,
    // before the alignment has begun.
    ASSERT_TRUE (runMessageLoopUntil ([this] { return editor->live().busy.aligning; }));
    ASSERT_TRUE (settled());
    EXPECT_TRUE (processor.previewInSync());
    EXPECT_TRUE (editor->statusLabel.getText().startsWith ("Aligned @"));
}
} // namespace
