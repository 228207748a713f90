/*
 * Checks DragOffer, which gives the host a file to drag for one stem of one part: stage returns a
 * render target, staged reports whether that render succeeded, offer copies the latest good render
 * into the drag folder or falls back to the last export of the same stem, and a newer stage or
 * invalidate makes earlier renders stale.
 */
#include "AlignFixtures.h"
#include "FileSizeLimit.h"

#include "align/DragOffer.h"

#include <gtest/gtest.h>

namespace
{
using namespace ond;
using namespace ondtest;

struct DragFolders
{
    // A fresh root per test, with staging inside the part folder and the drag folder beside it.
    juce::File root = freshFolder ("drag-offer");
    juce::File staging = root.getChildFile ("p0/aligned"), drag = root.getChildFile ("dragged/p0");
    DragFolders() { staging.createDirectory(); drag.createDirectory(); }
};

// Part 0 and a key of version, quality and instrument.
const DragOffer::Stem bass { 0, "0|L|Bass" };

TEST (DragOffer, OffersACopyOfTheStagedRenderUnderANameOfItsOwn)
{
    DragFolders f;
    DragOffer offer;
    EXPECT_EQ (offer.offer (bass, f.drag, "Bass V1 Standard.wav"), juce::File()) << "nothing staged yet";

    const auto s = offer.stage (bass, f.staging);
    EXPECT_TRUE (offer.isStaging());
    s.file.replaceWithText ("render 1");
    offer.staged (s, true);
    EXPECT_FALSE (offer.isStaging());

    const auto first = offer.offer (bass, f.drag, "Bass V1 Standard.wav");
    // A second offer must not overwrite the first copy, so it lands under another name with the
    // same content.
    const auto second = offer.offer (bass, f.drag, "Bass V1 Standard.wav");
    EXPECT_EQ (first, f.drag.getChildFile ("Bass V1 Standard.wav"));
    EXPECT_NE (second, first) << "the host keeps the first dropped file";
    EXPECT_EQ (second.loadFileAsString(), "render 1");
    EXPECT_EQ (first.loadFileAsString(), "render 1");
    EXPECT_EQ (offer.offer ({ 0, "0|S|Bass" }, f.drag, "x.wav"), juce::File()) << "another stem";
}

TEST (DragOffer, AWindowNeverStagesUnderTheNameOfAClosedWindowsRender)
{
    DragFolders f;
    auto closed = std::make_unique<DragOffer>();
    const auto running = closed->stage (bass, f.staging); // its render still runs when the window closes
    closed.reset();

    DragOffer reopened;
    // The new instance stages under a different file, so the late render of the closed one cannot
    // replace what it offers.
    const auto s = reopened.stage (bass, f.staging);
    EXPECT_NE (s.file, running.file);
    s.file.replaceWithText ("the new window's render");
    reopened.staged (s, true);

    running.file.replaceWithText ("the closed window's late render");
    EXPECT_EQ (reopened.offer (bass, f.drag, "b.wav").loadFileAsString(), "the new window's render");
}

TEST (DragOffer, ADiskTooFullForTheCopyOffersNoHalfFile)
{
    DragFolders f;
    DragOffer offer;
    const auto s = offer.stage (bass, f.staging);
    s.file.replaceWithText (juce::String::repeatedString ("the stem lined up with the project start\n", 2000));
    offer.staged (s, true);

    {
        // Writes are capped 100 bytes below the render's size, so the copy cannot finish and offer
        // must return nothing.
        const FileSizeLimit full (s.file.getSize() - 100);
        ASSERT_TRUE (full.isApplied());
        EXPECT_EQ (offer.offer (bass, f.drag, "b.wav"), juce::File());
    }

    EXPECT_EQ (f.drag.getNumberOfChildFiles (juce::File::findFiles), 0);
    // The cap ends with its scope, and the next offer copies the whole render.
    EXPECT_EQ (offer.offer (bass, f.drag, "b.wav").getSize(), s.file.getSize()) << "with room again";
}

TEST (DragOffer, AnEditMakesTheStagedRenderStaleAndALateRenderIsDropped)
{
    DragFolders f;
    DragOffer offer;
    const auto old = offer.stage (bass, f.staging);
    old.file.replaceWithText ("old");
    const auto fresh = offer.stage (bass, f.staging); // an edit settled before the first render ended
    // Finishing the older stage after a newer one began is stale: its file is deleted and nothing
    // is offered.
    offer.staged (old, true);
    EXPECT_FALSE (old.file.exists()) << "a stale render removes its file";
    EXPECT_EQ (offer.offer (bass, f.drag, "b.wav"), juce::File());

    fresh.file.replaceWithText ("fresh");
    offer.staged (fresh, true);
    EXPECT_EQ (offer.stagedFile(), fresh.file);

    // invalidate drops the staged render and deletes its file.
    offer.invalidate();
    EXPECT_FALSE (fresh.file.exists());
    EXPECT_EQ (offer.offer (bass, f.drag, "b.wav"), juce::File());
}

TEST (DragOffer, FallsBackToTheLastExportOfTheSameStemOnly)
{
    DragFolders f;
    DragOffer offer;
    const auto exported = f.root.getChildFile ("export.wav");
    exported.replaceWithText ("export");
    offer.exported (bass, exported);

    EXPECT_EQ (offer.offer (bass, f.drag, "b.wav"), exported);
    // The fallback matches both part and key exactly.
    EXPECT_EQ (offer.offer ({ 1, bass.key }, f.drag, "b.wav"), juce::File()) << "another part";
    EXPECT_EQ (offer.offer ({ 0, "1|L|Bass" }, f.drag, "b.wav"), juce::File()) << "another version";

    const auto s = offer.stage (bass, f.staging);
    offer.staged (s, false);
    EXPECT_EQ (offer.offer (bass, f.drag, "b.wav"), exported) << "a failed render falls back too";
    // Once the export file is gone, offer no longer returns it and gives an empty file.
    exported.deleteFile();
    EXPECT_EQ (offer.offer (bass, f.drag, "b.wav"), juce::File());
}

} // namespace
