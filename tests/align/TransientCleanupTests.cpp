/*
 * Checks which files TransientCleanup deletes from a part's aligned and out folders. Renders not
 * listed in `keep` go; crops and songs go only when the stem cache is not empty or songs can be
 * recreated; other files and any file claimed in RendersInFlight stay. Claims are counted per file
 * and may outlive their registry.
 */
#include "AlignFixtures.h"

#include "align/TransientCleanup.h"

#include <gtest/gtest.h>

namespace
{
using namespace ond;
using namespace ondtest;

// Creates the parent folder if needed and writes a one-character file, so that only the file's
// existence matters.
juce::File touch (const juce::File& f)
{
    f.getParentDirectory().createDirectory();
    f.replaceWithText ("x");
    return f;
}

struct CleanupFolders
{
    // Every CleanupFolders gets its own fresh folder.
    juce::File part = freshFolder ("cleanup").getChildFile ("p0");
    juce::File aligned = part.getChildFile ("aligned"), out = part.getChildFile ("out");

    // `keep` holds full path names, as the calls below pass them.
    TransientCleanup cleanup (juce::StringArray keep = {}) const
    {
        TransientCleanup c;
        c.alignedDir = aligned;
        c.outDir = out;
        c.keep = keep;
        return c;
    }
};

TEST (TransientCleanup, DeletesLeftoverRendersAndKeepsTheListedOnes)
{
    CleanupFolders f;
    const auto kept = touch (f.aligned.getChildFile ("aligned_v0_Bass_L.wav"));
    const auto shown = touch (f.aligned.getChildFile ("adjusted_v0_Bass_L.wav"));
    std::vector<juce::File> leftovers;
    for (const auto* name : { "aligned_v1_Keys_L.wav", "adjusted_v1_Keys_S.wav", "drag_3.wav",
                              "Guitar V1 Standard.wav", "Guitar V2 High Quality.wav" })
        leftovers.push_back (touch (f.aligned.getChildFile (name)));
    const auto crop = touch (f.aligned.getChildFile ("crop_v0.wav"));
    const auto other = touch (f.aligned.getChildFile ("notes.json"));
    const auto song = touch (f.out.getChildFile ("song_0.ogg"));

    RendersInFlight renders;
    // Both kept files are given by full path, one aligned and one adjusted render.
    f.cleanup ({ kept.getFullPathName(), shown.getFullPathName() }).run (renders);

    EXPECT_TRUE (kept.existsAsFile());
    EXPECT_TRUE (shown.existsAsFile());
    for (const auto& l : leftovers)
        EXPECT_FALSE (l.existsAsFile()) << l.getFileName();
    EXPECT_TRUE (crop.existsAsFile()) << "without cached stems the crops are still needed";
    EXPECT_TRUE (other.existsAsFile());
    EXPECT_TRUE (song.existsAsFile());
}

TEST (TransientCleanup, CropsAndSongsGoOnlyOnceStemsAreCachedAndSongsRecreatable)
{
    CleanupFolders f;
    const auto crop = touch (f.aligned.getChildFile ("crop_v0.wav"));
    const auto song = touch (f.out.getChildFile ("song_0.ogg"));
    const auto keptSong = touch (f.out.getChildFile ("song_1.ogg"));
    RendersInFlight renders;

    auto c = f.cleanup ({ keptSong.getFullPathName() });
    // Once the stem cache holds stems, the crops are no longer kept.
    c.stemCacheEmpty = false;
    c.run (renders);
    EXPECT_FALSE (crop.existsAsFile());
    EXPECT_TRUE (song.existsAsFile()) << "a version without a known region needs its song";

    // The same job is run again with songs recreatable, so the unlisted song goes while the listed
    // one stays.
    c.songsRecreatable = true;
    c.run (renders);
    EXPECT_FALSE (song.existsAsFile());
    EXPECT_TRUE (keptSong.existsAsFile());
}

TEST (TransientCleanup, NeverDeletesARenderInFlight)
{
    CleanupFolders f;
    const auto rendering = touch (f.aligned.getChildFile ("adjusted_v0_Bass_L.wav"));
    RendersInFlight renders;

    {
        const auto claim = renders.claim (rendering);
        // Both copies must be gone before the file counts as unclaimed.
        auto copy = claim; // the completion holds a copy until it has handed the file over
        f.cleanup().run (renders);
        EXPECT_TRUE (rendering.existsAsFile());
        EXPECT_TRUE (renders.isClaimed (rendering));
    }

    EXPECT_FALSE (renders.isClaimed (rendering));
    f.cleanup().run (renders);
    EXPECT_FALSE (rendering.existsAsFile());
}

TEST (RendersInFlight, ClaimsCountAndMayOutliveTheRegistry)
{
    // The file need not exist; a claim is registered by path only.
    const juce::File file ("/tmp/ondalure-claim-test.wav");
    RendersInFlight::Claim survivor;
    {
        RendersInFlight renders;
        auto a = renders.claim (file);
        survivor = renders.claim (file);
        // Releasing one of two claims on the same file leaves the file claimed.
        a.reset();
        EXPECT_TRUE (renders.isClaimed (file)) << "a second claim on the same file still holds";
    }
    survivor.reset(); // must not touch a destroyed registry
}
} // namespace
