// The live state of a part as a model: its copy into and out of the part's record, and the
// busy flags' predicates.

#include "engine/LiveSession.h"

#include <gtest/gtest.h>

// Sets every field to a non-default value and saves it into a record. It then loads that record
// into a fresh session and saves again, so both directions are checked.
TEST (LiveSession, ACopyIntoARecordAndBackKeepsEveryField)
{
    ond::LiveSession live;
    live.generatedVersions = { "clip-a", "clip-b" };
    live.genIds = { "a", "b" };
    live.activeVersion = 1;
    live.loadedStemFile = juce::File ("/tmp/stem.wav");
    live.loadedStemInstrument = "Drums";
    live.loadedStemVersion = 1;
    live.loadedFromSuno = true;
    live.genSource = 3;
    live.stemClips = { "a" };
    live.stemNames = { "Drums" };
    live.stemIds = { "s1" };
    // The keys are given out of order to show that the record stores them sorted.
    live.stemCacheMap = { { "1|S|Drums", "/tmp/s.wav" }, { "0|L|Bass", "/tmp/b.wav" } };
    live.alignedStemFile = "/tmp/aligned_v1_Drums_S.wav";
    live.alignAdjustedFile = "/tmp/adjusted.wav";
    live.alignSource = "/tmp/source.wav";
    live.bottomFile = "/tmp/bottom.wav";
    live.alignStartSec = 1.5;
    live.alignLenSec = 12.25;
    live.alignLeadSilence = 0.125;
    live.verRegionStart[1] = 2.0;
    live.verRegionEnd[1] = 14.0;
    live.verLeadSilence[0] = 0.5;
    live.verFellBack[1] = true;
    // Three paths, then five numbers. The record keeps the numbers as one "|"-joined string with
    // six decimals, so 0.0, 12.5, 0.25, -35.0 and 1.0 become
    // "0.000000|12.500000|0.250000|-35.000000|1.000000".
    live.alignCache["1|S|Drums"] = { "/tmp/al.wav", "/tmp/ad.wav", "/tmp/src.wav", 0.0, 12.5, 0.25, -35.0, 1.0 };

    ond::UiSession record;
    live.saveLiveStateInto (record);

    EXPECT_TRUE (record.loadedFromSunoKnown);
    EXPECT_EQ (record.stemCacheKeys, juce::StringArray ({ "0|L|Bass", "1|S|Drums" })) << "in key order";
    EXPECT_EQ (record.stemCacheVals, juce::StringArray ({ "/tmp/b.wav", "/tmp/s.wav" }));
    EXPECT_EQ (record.alignCacheNums, juce::StringArray ({ "0.000000|12.500000|0.250000|-35.000000|1.000000" }));
    EXPECT_EQ (record.alignedStemFile.getFullPathName(), "/tmp/aligned_v1_Drums_S.wav");

    ond::LiveSession back;
    back.loadLiveStateFrom (record);
    ond::UiSession again;
    back.saveLiveStateInto (again);

    EXPECT_EQ (back.generatedVersions, live.generatedVersions);
    EXPECT_EQ (back.genIds, live.genIds);
    EXPECT_EQ (back.activeVersion, 1);
    EXPECT_EQ (back.loadedStemFile, live.loadedStemFile);
    EXPECT_EQ (back.loadedStemInstrument, "Drums");
    EXPECT_EQ (back.loadedStemVersion, 1);
    EXPECT_TRUE (back.loadedFromSuno);
    EXPECT_EQ (back.genSource, 3);
    EXPECT_EQ (back.stemCacheMap, live.stemCacheMap);
    EXPECT_EQ (back.alignedStemFile, live.alignedStemFile);
    EXPECT_EQ (back.alignAdjustedFile, live.alignAdjustedFile);
    EXPECT_EQ (back.alignSource, live.alignSource);
    EXPECT_EQ (back.bottomFile, live.bottomFile);
    EXPECT_DOUBLE_EQ (back.alignLenSec, 12.25);
    EXPECT_DOUBLE_EQ (back.verRegionEnd[1], 14.0);
    EXPECT_TRUE (back.verFellBack[1]);
    ASSERT_EQ (back.alignCache.size(), 1u);
    EXPECT_DOUBLE_EQ (back.alignCache["1|S|Drums"].shiftMs, -35.0);
    // Saving after loading gives the same number strings, so repeated round trips are stable.
    EXPECT_EQ (again.alignCacheNums, record.alignCacheNums);
}

TEST (LiveSession, ARestoredRecordIsReadAsTheEditorWouldHaveWrittenIt)
{
    // The lists disagree in length. Three cache keys meet two values, so "lonely key" has no file
    // and is dropped, and the repeated "k" leaves a single entry. The single number string holds
    // only three numbers.
    ond::UiSession record; // restored: loadedFromSunoKnown is false
    record.alignAdjustedFile = juce::File ("/tmp/adjusted_v0_Piano_S.wav");
    record.stemCacheKeys = { "k", "k", "lonely key" };
    record.stemCacheVals = { "/tmp/first.wav", "/tmp/last.wav" };
    record.alignCacheKeys = { "0|L|Bass", "0|L|Drums" };
    record.alignCacheAligned = { "/tmp/a.wav" };
    record.alignCacheNums = { "1|2|3" };

    ond::LiveSession live;
    live.loadLiveStateFrom (record);

    EXPECT_TRUE (live.loadedFromSuno) << "a file aligned from a Suno stem ends in _S";
    EXPECT_EQ (live.stemCacheMap.size(), 1u);
    EXPECT_EQ (live.stemCacheMap["k"], "/tmp/last.wav") << "a repeated key keeps the last file";

    ASSERT_EQ (live.alignCache.size(), 2u);
    const auto& bass = live.alignCache["0|L|Bass"];
    EXPECT_EQ (bass.aligned, "/tmp/a.wav");
    EXPECT_DOUBLE_EQ (bass.lenSec, 0.0) << "fewer than five numbers read as the defaults";
    EXPECT_DOUBLE_EQ (bass.stretch, 1.0);
    EXPECT_EQ (live.alignCache["0|L|Drums"].aligned, "") << "a shorter list reads as empty";

    // Once the record marks the flag as known, its stored false wins over the file name.
    record.loadedFromSunoKnown = true;
    live.loadLiveStateFrom (record);
    EXPECT_FALSE (live.loadedFromSuno) << "a record the editor wrote says it itself";
}

// clearPartFields empties the part's data and resets its indices to -1, but the busy flags and the
// ring value survive.
TEST (LiveSession, ClearingAPartLeavesItsFlagsAndRings)
{
    ond::LiveSession live;
    live.genIds = { "a" };
    live.versionReady[0] = true;
    live.serverVersionIndex[1] = 3;
    live.alignCache["x"] = {};
    live.busy.aligning = true;
    live.rings.generate->store (0.5f);

    live.clearPartFields();

    EXPECT_TRUE (live.genIds.isEmpty());
    EXPECT_FALSE (live.versionReady[0]);
    EXPECT_EQ (live.serverVersionIndex[1], -1);
    EXPECT_TRUE (live.alignCache.empty());
    EXPECT_EQ (live.loadedStemVersion, -1);
    EXPECT_TRUE (live.busy.aligning);
    EXPECT_FLOAT_EQ (live.rings.generate->load(), 0.5f);
}

TEST (BusyFlags, EachActionWaitsForItsOwnSetOfFlags)
{
    using Flags = ond::BusyFlags;
    // Each row sets one flag and lists which predicates it blocks. The generation pipeline blocks
    // steps and clean-up but not a part switch or a clear, renders and exports block everything
    // except steps, and a preparing version blocks only clean-up. In every row both clean-up
    // predicates agree.
    const struct { const char* name; std::function<void (Flags&)> set; bool steps, partSwitch, clear, cleanUp; } cases[] = {
        { "idle", [] (Flags&) {}, false, false, false, false },
        { "generation job", [] (Flags& f) { f.generateInFlight = true; }, true, true, true, true },
        { "generation pipeline", [] (Flags& f) { f.generating = true; }, true, false, false, true },
        { "stem job", [] (Flags& f) { f.stemBusy = true; }, true, true, true, true },
        { "alignment", [] (Flags& f) { f.aligning = true; }, true, false, true, true },
        { "upgrade", [] (Flags& f) { f.upgrading = true; }, true, false, true, true },
        { "version 2 preparing", [] (Flags& f) { f.versionPreparing[1] = true; }, false, false, false, true },
        { "render in flight", [] (Flags& f) { f.renderInFlight = true; }, false, true, true, true },
        { "export in flight", [] (Flags& f) { f.exportInFlight = true; }, false, true, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Flags f;
        c.set (f);
        EXPECT_EQ (f.blocksSteps(), c.steps);
        EXPECT_EQ (f.blocksPartSwitch(), c.partSwitch);
        EXPECT_EQ (f.blocksClear(), c.clear);
        EXPECT_EQ (f.blocksInstanceCleanUp(), c.cleanUp);
        EXPECT_EQ (f.blocksTransientCleanUp(), c.cleanUp);
    }
}

#include "EditorFixture.h"

using WindowLiveSession = ondtest::EditorTest;

TEST_F (WindowLiveSession, TheHostsSaveKeepsUnreferencedFilesWhileAJobMayBeWritingThem)
{
    const auto stray = processor.instanceDir().getChildFile ("p0/aligned/adjusted_v0_Drums_L.wav");
    // Saving the host state deletes a file no record refers to, unless a render, an export or a
    // version preparation might still be writing it.
    const struct { const char* name; std::function<void (ond::BusyFlags&)> set; bool kept; } cases[] = {
        { "a render in flight", [] (ond::BusyFlags& f) { f.renderInFlight = true; }, true },
        { "an export in flight", [] (ond::BusyFlags& f) { f.exportInFlight = true; }, true },
        { "version 1 preparing", [] (ond::BusyFlags& f) { f.versionPreparing[0] = true; }, true },
        { "idle", [] (ond::BusyFlags&) {}, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The file is rewritten and the flags are reset on every case, because the idle case
        // deletes it.
        ASSERT_TRUE (stray.getParentDirectory().createDirectory());
        ASSERT_TRUE (stray.replaceWithText ("audio"));
        editor->live().busy = {};
        c.set (editor->live().busy);

        juce::MemoryBlock state;
        processor.getStateInformation (state);

        EXPECT_EQ (stray.existsAsFile(), c.kept);
    }
}

TEST_F (WindowLiveSession, AReopenedWindowShowsThePartsWorkflowFieldsAndAdjustment)
{
    editor->live().genIds = { "clip-a", "clip-b" };
    editor->live().stemCacheMap["0|L|Drums"] = "/tmp/drums.wav";
    editor->live().verRegionStart[0] = 3.5;
    // The shift and stretch are given off-step values to show the snapping on reopen.
    editor->alignmentFlow().setShiftAndStretch (120.4, 1.2504);

    // The new window reads the part held by the processor, so the fields set through the old
    // window reappear.
    makeEditor(); // the part lives on below the window; the new window shows it

    EXPECT_EQ (editor->live().genIds, juce::StringArray ({ "clip-a", "clip-b" }));
    EXPECT_EQ (editor->live().stemCacheMap["0|L|Drums"], "/tmp/drums.wav");
    EXPECT_DOUBLE_EQ (editor->live().verRegionStart[0], 3.5);
    // The boxes snap to their steps: 120.4 becomes 120 and 1.2504 becomes 1.25.
    EXPECT_DOUBLE_EQ (editor->shiftBox.value, 120.0) << "snapped to the box's step";
    EXPECT_DOUBLE_EQ (editor->stretchBox.value, 1.25);

    processor.engine().saveIntoParts();
    EXPECT_TRUE (processor.partRecords()[0].valid);
    // The part record stores the snapped shift, 120, not the 120.4 that was set.
    EXPECT_DOUBLE_EQ (processor.partRecords()[0].offsetMs, 120.0);
}
