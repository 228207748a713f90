/*
 * Checks which workflow steps the editor enables for each combination of account, busy, sync, stem
 * and recording state. Each table row sets processor internals, the live part state and the link's
 * account and recorder flags, runs updateFlowGating once, and compares eight button states. The
 * other tests cover when a shown stem or a version slot counts as usable, which depends on files
 * existing on disk, and the colours that mark the selected version.
 */
#include "ProcessorInternals.h"
#include "EditorFixture.h"

#include "TestEnvironment.h"
#include "core/Palette.h"

using ondtest::EditorTest;

namespace
{
// Rows fill these fields in declaration order and may stop early, leaving the rest at their
// defaults: for example `{ false, true }` means signed out and confirmed, with everything else
// off.
struct Inputs
{
    bool signedIn = true, confirmed = true, busy = false, inSync = false, suno = false;
    juce::StringArray families {};
    bool usableRecording = false, recording = false, armed = false, version1Ready = false;
};

struct Enabled
{
    // The same order as the eight button checks below.
    bool generate, upgrade, version1, version2, transpose, dragOut, clear, record;
};

struct Case
{
    const char* name;
    Inputs in;
    Enabled out;
};
} // namespace

TEST_F (EditorTest, StepGatingFollowsAccountBusyStemAndRecording)
{
    // Reading the rows: with Max stems and no families, upgrade is on and transpose off; transpose
    // needs two families that match the known names exactly, so a lowercase "bass" or "Vocals"
    // leaves it off; a usable take disables Record; Record stays enabled during recording or
    // arming even when signed out; and a ready version 1 enables its button even without a
    // confirmed session.
    const Case cases[] = {
        { "signed out", { false, true }, { false, false, false, false, false, false, true, false } },
        { "signed in, nothing yet", {}, { true, false, false, false, false, false, true, true } },
        { "session not confirmed", { true, false }, { false, false, false, false, false, false, true, true } },
        { "busy", { true, true, true, true, true, { "Guitar", "Bass" } },
          { false, false, false, false, false, false, false, true } },
        { "in sync with Max stems", { true, true, false, true, true },
          { true, true, false, false, false, true, true, true } },
        { "in sync, two families", { true, true, false, true, false, { "Guitar", "Bass" } },
          { true, false, false, false, true, true, true, true } },
        { "in sync, one family", { true, true, false, true, false, { "Guitar" } },
          { true, false, false, false, false, true, true, true } },
        { "names are case-sensitive", { true, true, false, true, false, { "Guitar", "bass" } },
          { true, false, false, false, false, true, true, true } },
        { "unknown families do not count", { true, true, false, true, false, { "Guitar", "Vocals" } },
          { true, false, false, false, false, true, true, true } },
        { "has a take", { true, true, false, false, false, {}, true },
          { true, false, false, false, false, false, true, false } },
        { "recording", { false, true, false, false, false, {}, true, true, true },
          { false, false, false, false, false, false, true, true } },
        { "armed, signed out", { false, true, false, false, false, {}, true, false, true },
          { false, false, false, false, false, false, true, true } },
        { "version 1 ready", { true, false, false, false, false, {}, false, false, false, true },
          { false, false, true, false, false, false, true, true } },
    };

    // All rows share one editor, so every input, including the recording file, is set on each pass
    // and no row inherits the previous row's state.
    for (const auto& c : cases)
    {
        ondtest::internals (processor).loggedIn = c.in.signedIn;
        ondtest::internals (processor).authConfirmed = c.in.confirmed;
        ondtest::internals (processor).inSync = c.in.inSync;
        editor->live().busy.generating = c.in.busy;
        link->account.sunoStem = c.in.suno;
        link->account.instruments = c.in.families;
        link->recording = c.in.recording;
        link->armed = c.in.armed;
        editor->live().versionReady[0] = c.in.version1Ready;

        if (c.in.usableRecording)
            giveUsableRecording();
        else
            ondtest::internals (processor).recordingFile = juce::File();

        editor->updateFlowGating();

        auto& e = *editor;
        EXPECT_EQ (e.generateButton.isEnabled(), c.out.generate) << c.name;
        EXPECT_EQ (e.upgradeButton.isEnabled(), c.out.upgrade) << c.name;
        EXPECT_EQ (e.useVersion1Button.isEnabled(), c.out.version1) << c.name;
        EXPECT_EQ (e.useVersion2Button.isEnabled(), c.out.version2) << c.name;
        EXPECT_EQ (e.transposeButton.isEnabled(), c.out.transpose) << c.name;
        EXPECT_EQ (e.dragOutButton.isEnabled(), c.out.dragOut) << c.name;
        EXPECT_EQ (e.clearButton.isEnabled(), c.out.clear) << c.name;
        EXPECT_EQ (e.recordButton.isEnabled(), c.out.record) << c.name;
    }
}

TEST_F (EditorTest, ShownStemCountsAsReadyOnlyWhileItsFileExists)
{
    ondtest::internals (processor).loggedIn = true;
    const auto stem = ondtest::writeSineWav (processor.instanceDir().getChildFile ("stem.wav"), 44100.0, 0.5);
    // Source 3 with a loaded stem file makes the stem count as ready for drag-out.
    editor->live().genSource = 3;
    editor->live().loadedStemFile = stem;
    editor->updateFlowGating();
    EXPECT_TRUE (editor->dragOutButton.isEnabled());

    // Deleting the file alone flips the result, so the gating checks that the file exists on each
    // call.
    stem.deleteFile();
    editor->updateFlowGating();
    EXPECT_FALSE (editor->dragOutButton.isEnabled());
}

TEST_F (EditorTest, VersionUsableFromReadyFlagOrALocalStemThatExists)
{
    const auto dir = processor.instanceDir();
    const auto present = ondtest::writeSineWav (dir.getChildFile ("p.wav"), 44100.0, 0.2);
    const auto missing = dir.getChildFile ("gone.wav").getFullPathName();
    auto& e = *editor;

    EXPECT_FALSE (e.versionUsable (0));
    // Only slots 0 and 1 exist, so 2 and -1 are never usable.
    EXPECT_FALSE (e.versionUsable (2)) << "only two slots";
    EXPECT_FALSE (e.versionUsable (-1));

    e.live().versionReady[1] = true;
    EXPECT_TRUE (e.versionUsable (1));

    // An entry marked S does not make its slot usable, even when its file exists.
    e.live().stemCacheMap["0|S|Drums"] = present.getFullPathName();
    EXPECT_FALSE (e.versionUsable (0)) << "a Max-quality entry does not count";

    e.live().stemCacheMap["0|L|Drums"] = missing;
    EXPECT_FALSE (e.versionUsable (0)) << "a deleted file does not count";

    // An aligned path of any instrument counts, provided the file is present.
    e.live().alignCache["0|L|Bass"].aligned = present.getFullPathName();
    EXPECT_TRUE (e.versionUsable (0)) << "an aligned local stem of any instrument";

    e.live().alignCache.clear();
    // With the align cache empty, an L entry whose file exists is enough on its own.
    e.live().stemCacheMap["0|L|Piano"] = present.getFullPathName();
    EXPECT_TRUE (e.versionUsable (0));
}

TEST_F (EditorTest, SelectionColoursMarkTheShownVersion)
{
    const auto selected = ond::white (0xeb), normal = ond::white (0x29);
    auto colourOf = [] (juce::TextButton& b) { return b.findColour (juce::TextButton::buttonColourId); };

    ondtest::internals (processor).inSync = true;
    // Version numbers here are zero-based, so 1 selects the second button.
    editor->live().loadedStemVersion = 1;
    editor->refreshSelectionVisuals();
    EXPECT_EQ (colourOf (editor->useVersion1Button), normal);
    EXPECT_EQ (colourOf (editor->useVersion2Button), selected);
    EXPECT_EQ (colourOf (editor->upgradeButton), normal);
    EXPECT_EQ (editor->genWave.waveColour, ond::accent);

    // The loadedFromSuno flag moves the selection from the version button to the upgrade button
    // and switches both waveform colours.
    editor->live().loadedFromSuno = true;
    editor->refreshSelectionVisuals();
    EXPECT_EQ (colourOf (editor->useVersion2Button), normal);
    EXPECT_EQ (colourOf (editor->upgradeButton), selected);
    EXPECT_EQ (colourOf (editor->transposeButton), normal);
    EXPECT_EQ (editor->genWave.waveColour, juce::Colour (0xFFFFA64D));
    EXPECT_EQ (editor->genWave.previewColour, juce::Colour (0xFFE8741A));
}
