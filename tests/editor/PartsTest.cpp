// Parts in the real window: switching, adding, clearing, the part list, and what a host's
// restore and save do to the parts while the window is open.

#include "ProcessorInternals.h"
#include "EditorFixture.h"
#include "FakeWorkflowView.h"
#include "plugin/InstanceFiles.h"

namespace
{
using ondtest::EditorTest;

// Runs on the editor fixture's processor and window; each helper fills or checks the part
// currently shown.
class Parts : public EditorTest
{
protected:
    /** Gives the shown part a take, versions, a stem and an alignment named after `tag`. */
    void fillShownPart (const juce::String& tag)
    {
        auto& live = editor->live();
        // The aligned stem goes in the part's own aligned folder, which must exist before the wav
        // is written there.
        const auto aligned = processor.partFolder (processor.currentPart()).getChildFile ("aligned");
        aligned.createDirectory();

        // The take is a 1 s sine written under the part's recording name with a .wav extension and
        // set as the processor's current take.
        ondtest::internals (processor).recordingFile = ondtest::writeSineWav (processor.partRecordingFile (processor.currentPart())
                                                             .withFileExtension ("wav"), 44100.0, 1.0);
        live.generatedVersions = { tag + "-v1", tag + "-v2" };
        live.genIds = { tag + "-id1", tag + "-id2" };
        live.stemIds = { tag + "-stem" };
        live.loadedStemFile = ondtest::writeSineWav (aligned.getChildFile ("stem_" + tag + ".wav"), 44100.0, 0.5);
        live.loadedStemInstrument = "Drums";
        live.genSource = 3;
        live.alignedStemFile = live.loadedStemFile.getFullPathName();
        // The key joins tag, 0 and instrument, the same key expectShownPart looks for.
        live.alignCache[tag + "|0|Drums"] = { live.alignedStemFile, {}, live.alignedStemFile, 0.5, 1.5, 0.1, 0.0, 1.0 };
        editor->promptEditor.setText ("prompt " + tag);
        // The prompt's change message arrives asynchronously, and the 50 ms spin lets it reach the
        // live part.
        ondtest::runMessageLoopUntil ([] { return false; }, 50); // the editor tells of its change
        // The toggle below is set without notification, so the index is written to the live part
        // by hand to keep the two in step.
        live.instrumentIdx = 4;
        editor->instrumentToggles[4]->setToggleState (true, juce::dontSendNotification);
        // Refreshes the label and the prev/next buttons now that the part has stems.
        editor->updatePartLabel();
    }

    // Checks every field fillShownPart wrote for tag, so a switch that lost or mixed any of them
    // fails with the tag in the trace.
    void expectShownPart (const juce::String& tag)
    {
        SCOPED_TRACE (tag);
        const auto& live = editor->live();
        EXPECT_EQ (live.generatedVersions.joinIntoString (","), tag + "-v1," + tag + "-v2");
        EXPECT_EQ (live.genIds[1], tag + "-id2");
        EXPECT_EQ (live.stemIds, juce::StringArray (tag + "-stem"));
        EXPECT_EQ (live.loadedStemFile.getFileName(), "stem_" + tag + ".wav");
        EXPECT_EQ (live.alignCache.count (tag + "|0|Drums"), 1u);
        EXPECT_EQ (editor->promptEditor.getText(), "prompt " + tag);
        EXPECT_TRUE (editor->instrumentToggles[4]->getToggleState());
        // The take must be this part's .wav, showing that the processor changed takes along with
        // the part.
        EXPECT_EQ (processor.takeFile(), processor.partRecordingFile (processor.currentPart()).withFileExtension ("wav"));
    }

    // What a new or cleared part looks like: no versions, stems, alignments, prompt or instrument.
    void expectEmptyPart()
    {
        EXPECT_TRUE (editor->live().generatedVersions.isEmpty());
        EXPECT_TRUE (editor->live().stemIds.isEmpty());
        EXPECT_TRUE (editor->live().alignCache.empty());
        EXPECT_TRUE (editor->promptEditor.getText().isEmpty());
        EXPECT_EQ (editor->selectedInstrument(), "");
    }

    // The tests expect each full status message in the label's tooltip.
    juce::String status() const { return editor->statusLabel.getTooltip(); }
};
} // namespace

TEST_F (Parts, EachPartKeepsItsOwnTakeVersionsStemAndAlignmentThroughSwitches)
{
    fillShownPart ("one");
    ASSERT_TRUE (editor->nextPartButton.isEnabled());

    // From the last part, next adds a part and shows it empty; the stems filled in above are what
    // allow it.
    editor->nextPartButton.onClick();
    EXPECT_EQ (processor.partRecords().size(), 2u);
    EXPECT_EQ (processor.currentPart(), 1);
    EXPECT_EQ (status(), "Part 2 (new) - record this part");
    EXPECT_EQ (editor->partLabel.getText(), "Part 2");
    EXPECT_TRUE (editor->prevPartButton.isEnabled());
    EXPECT_FALSE (editor->nextPartButton.isEnabled()) << "signed out: two parts at most";
    expectEmptyPart();

    fillShownPart ("two");
    // Going back saves part 2's fill and brings back part 1's.
    editor->prevPartButton.onClick();
    EXPECT_EQ (status(), "Part 1");
    EXPECT_FALSE (editor->prevPartButton.isEnabled());
    expectShownPart ("one");

    editor->nextPartButton.onClick();
    expectShownPart ("two");
    // hasRec on part 0 comes from the take fillShownPart wrote before the switch away.
    EXPECT_TRUE (processor.partRecords()[0].hasRec);
}

TEST_F (Parts, RefusedActionsSayWhyAndChangeNothing)
{
    // Each case sets one blocking condition, tries one action and names the message it must give;
    // parts is the part count expected afterwards.
    struct Case { const char* name; std::function<void()> set; std::function<void()> act; const char* message; size_t parts; };
    auto& busy = editor->live().busy;

    const Case cases[] = {
        { "no stems yet", [&] { editor->live().stemIds.clear(); editor->live().loadedStemFile = juce::File(); },
          [&] { editor->partsFlow().nextOrNewPart(); }, "Finish stems on this part before adding a new one", 1 },
        { "take armed", [&] { ondtest::internals (processor).armed = true; },
          [&] { editor->partsFlow().nextOrNewPart(); }, "Stop recording before switching parts", 1 },
        { "generation running", [&] { busy.generateInFlight = true; },
          [&] { editor->partsFlow().nextOrNewPart(); }, "Busy - wait before switching parts", 1 },
        { "stem job running", [&] { busy.stemBusy = true; },
          [&] { editor->partsFlow().nextOrNewPart(); }, "Busy - wait before switching parts", 1 },
        { "clear while generating", [&] { busy.generateInFlight = true; },
          [&] { editor->partsFlow().confirmClearPart(); }, "Busy - wait before clearing", 1 },
        { "clear while upgrading", [&] { busy.upgrading = true; },
          [&] { editor->partsFlow().confirmClearPart(); }, "Busy - wait before clearing", 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Every case starts from one shown part with a stem, so only the condition the case sets
        // can refuse; the no-stems case removes the stem after this.
        processor.partRecords().resize (1);
        ondtest::internals (processor).currentPartIdx = 0;
        editor->live().stemIds = { "s" };
        c.set();

        c.act();

        EXPECT_EQ (status(), c.message);
        EXPECT_EQ (processor.partRecords().size(), c.parts);
        EXPECT_EQ (processor.currentPart(), 0);
        // A refused clear must not even ask for confirmation.
        EXPECT_FALSE (editor->confirmOverlay.isVisible());
        // Busy flags and armed are reset so they don't carry into the next case.
        busy = {};
        ondtest::internals (processor).armed = false;
    }
}

TEST_F (Parts, TwentyPartsAtMostAndSwitchingWhileOnlyAligningIsAllowed)
{
    // Twenty records with the last one shown and a stem present, so the part limit is the only
    // thing refusing.
    processor.partRecords().resize (20);
    ondtest::internals (processor).currentPartIdx = 19;
    editor->live().stemIds = { "s" };
    editor->partsFlow().nextOrNewPart();
    EXPECT_EQ (status(), "Max 20 parts reached");
    EXPECT_EQ (processor.partRecords().size(), 20u);

    // Aligning alone does not block switching, unlike a running generation or stem job.
    editor->live().busy.aligning = true;
    editor->partsFlow().switchToPart (3);
    EXPECT_EQ (processor.currentPart(), 3);
}

TEST_F (Parts, ClearingAsksThenDeletesThePartsTakeAndFolder)
{
    fillShownPart ("one");
    const auto take = processor.partRecordingFile (0);
    // 4000 bytes of text give the take file content that must then be deleted.
    take.replaceWithText (juce::String::repeatedString ("x", 4000));
    const auto folder = processor.partFolder (0);

    editor->partsFlow().confirmClearPart();
    ASSERT_TRUE (editor->confirmOverlay.isVisible());
    EXPECT_EQ (editor->confirmOverlay.message,
               "This will delete this part's recording and all generated audio. Continue?");
    EXPECT_TRUE (folder.isDirectory()) << "nothing is deleted before the answer";

    // Confirming removes the take and the whole part folder and empties the live part.
    editor->confirmOverlay.confirmButton.onClick();
    EXPECT_FALSE (take.exists());
    EXPECT_FALSE (folder.exists());
    expectEmptyPart();
    EXPECT_EQ (processor.partRecords().size(), 1u) << "the slot stays";
}

TEST (PartList, ListsRecordedPartsAndTheShownOneAndSwitchesToTheChoice)
{
    // The bench runs the parts flow against a window that records menus and status lines instead
    // of showing them.
    ondtest::WorkflowBench bench { ondtest::offlineAddresses() };
    bench.processor.partRecords().resize (4);
    // Of four parts only index 2 has a take, and index 1 is shown.
    bench.processor.partRecords()[2].hasRec = true;
    bench.processor.partRecords()[2].valid = true;
    ondtest::internals (bench.processor).currentPartIdx = 1;
    auto& parts = bench.processor.engine().part (1).parts;

    // Menu ids are part index + 1, so 2 is index 1, the part already shown, and picking it changes
    // nothing and posts no status.
    bench.window.menuAnswer = 2; // the shown part: nothing happens
    parts.showPartList();
    ASSERT_EQ (bench.window.menus.size(), 1u);
    EXPECT_EQ (bench.window.menus[0].second, ond::WorkflowView::MenuAnchor::partLabel);

    juce::StringArray items;
    for (const auto& item : bench.window.menus[0].first)
        items.add (juce::String (item.id) + " " + item.text + (item.ticked ? " *" : ""));

    // Parts 0 and 3 have no take and are not shown, so they are left out; the shown part is
    // ticked.
    EXPECT_EQ (items, juce::StringArray ({ "2 Part 2 *", "3 Part 3" }));
    EXPECT_EQ (bench.processor.currentPart(), 1);
    EXPECT_TRUE (bench.window.statuses.isEmpty());

    // Id 3 switches to index 2 and reports "Part 3".
    bench.window.menuAnswer = 3;
    parts.showPartList();
    EXPECT_EQ (bench.processor.currentPart(), 2);
    EXPECT_EQ (bench.window.statuses.joinIntoString (","), "Part 3");
}

TEST_F (Parts, ARestoredAlignedFileIsRecreatedOnlyInsideItsPartsFolder)
{
    const auto source = ondtest::writeSineWav (processor.instanceDir().getChildFile ("src.wav"), 44100.0, 2.0);
    const auto outside = juce::File::createTempFile ("outside").getChildFile ("evil.wav");
    const auto inside = processor.partFolder (0).getChildFile ("aligned").getChildFile ("aligned_x.wav");

    // The three restores point alignedStemFile outside the instance, through .. out of the part
    // folder, and inside its aligned folder; only the last may be written.
    for (const auto& target : { outside, processor.partFolder (0).getChildFile ("aligned/../../escape.wav"), inside })
    {
        ond::UiSession s;
        s.valid = true;
        s.alignSource = source;
        s.alignedStemFile = target;
        s.alignStartSec = 0.2;
        s.alignLenSec = 1.0;
        processor.partRecords()[0] = s;
        processor.engine().restored();
    }

    // The aligned stem is made again on a job.
    ondtest::runMessageLoopUntil ([&] { return inside.existsAsFile() && ! editor->live().busy.renderInFlight; }, 5000);
    ondtest::runMessageLoopUntil ([&] { return processor.partJobs().runningJobs() == 0; }, 5000);
    // Not even the outside target's parent folder may be created.
    EXPECT_FALSE (outside.getParentDirectory().exists());
    EXPECT_FALSE (processor.instanceDir().getChildFile ("escape.wav").exists());
    // getChildFile resolves the .. steps to escape.wav beside the part folder, so that place and
    // the instance folder are both checked.
    EXPECT_FALSE (processor.partFolder (0).getParentDirectory().getChildFile ("escape.wav").exists());
    EXPECT_TRUE (inside.existsAsFile());
}

TEST_F (Parts, ARestoreIsNeitherOverwrittenNorCleanedUpBeforeTheWindowReloads)
{
    // Another project, saved with its own take and stem in part 0.
    OndalureAudioProcessor other { ondtest::offlineAddresses() };
    // The other processor writes its stem inside its own part 0 folder and saves a record that
    // points to it.
    const auto stem = ondtest::writeSineWav (other.partFolder (0).getChildFile ("aligned/aligned_other.wav"), 44100.0, 0.5);
    other.partRecords()[0].valid = true;
    other.partRecords()[0].prompt = "restored";
    other.partRecords()[0].loadedStemFile = stem;
    other.partRecords()[0].alignedStemFile = stem;
    juce::MemoryBlock saved;
    other.getStateInformation (saved);

    fillShownPart ("old");
    // The restore lands while part 0 still holds the "old" fill.
    processor.setStateInformation (saved.getData(), (int) saved.getSize());

    // The host saves before the restore's reload reaches the window.
    juce::MemoryBlock again;
    // Saving at once, before the message loop runs, must neither write the old window state back
    // over the restore nor remove the restored files.
    processor.getStateInformation (again);
    EXPECT_EQ (processor.partRecords()[0].prompt, "restored");
    EXPECT_TRUE (processor.partRecords()[0].alignedStemFile.existsAsFile()) << "no clean-up of the restored files";

    // The window takes up the restored part only when the message loop runs.
    ondtest::runMessageLoopUntil ([&] { return editor->promptEditor.getText() == "restored"; });
    EXPECT_EQ (editor->promptEditor.getText(), "restored");
    EXPECT_EQ (editor->live().loadedStemFile, processor.partRecords()[0].loadedStemFile);
    // The restored record had no stem ids, so none carry over from the old fill.
    EXPECT_TRUE (editor->live().stemIds.isEmpty());
}
