/*
 * Checks the alignment naming helpers and cache keys: file tags, part and drag folders, drag and
 * export names with unsafe characters removed or replaced, stem keys, and which cache entries
 * count as corrected.
 */
#include "AlignFixtures.h"

#include "align/AlignCache.h"
#include "align/AlignNames.h"
#include "core/StemKey.h"

#include <gtest/gtest.h>

namespace
{
using namespace ond;
using namespace ondtest;

TEST (AlignNames, FileTagKeepsLettersAndDigitsOfTheInstrument)
{
    // The tag is version, the instrument's letters and digits, then L or S by the flag; a negative
    // first argument takes the second, and an empty instrument becomes mix.
    EXPECT_EQ (alignnames::alignFileTag (1, 0, "Acoustic Gtr", false), "v1_AcousticGtr_L");
    EXPECT_EQ (alignnames::alignFileTag (0, 1, "E-Piano", true), "v0_EPiano_S");
    EXPECT_EQ (alignnames::alignFileTag (-1, 1, "", false), "v1_mix_L") << "no stem version: the active one";
    EXPECT_EQ (alignnames::alignFileTag (0, 0, "../../etc/x y", false), "v0_etcxy_L");
}

TEST (AlignNames, PartFoldersAndTheDragFolderLieInTheInstanceFolder)
{
    const auto instance = freshFolder ("names-instance");
    const auto aligned = alignnames::partSub (instance, 3, "aligned");
    EXPECT_EQ (aligned, instance.getChildFile ("p3/aligned"));
    EXPECT_TRUE (aligned.isDirectory());

    const auto drag = alignnames::dragDir (instance, 3);
    EXPECT_TRUE (drag.isDirectory());
    EXPECT_TRUE (drag.isAChildOf (instance));
    // The drag folder lies outside p3, so deleting the part's folder leaves dragged files in
    // place.
    EXPECT_FALSE (drag.isAChildOf (instance.getChildFile ("p3"))) << "Clear deletes the part's folder";
}

TEST (AlignNames, DragFileNameSaysInstrumentVersionAndQuality)
{
    // Zero-based versions show as V1, V2; the flag picks High Quality over Standard.
    EXPECT_EQ (alignnames::dragFileName ("Guitar", 0, false), "Guitar V1 Standard.wav");
    EXPECT_EQ (alignnames::dragFileName ("Acoustic Gtr", 1, true), "Acoustic Gtr V2 High Quality.wav");
    EXPECT_EQ (alignnames::dragFileName ("", 0, false), "Mix V1 Standard.wav");
    EXPECT_EQ (alignnames::dragFileName ("../../../tmp/evil", 0, false), "tmpevil V1 Standard.wav")
        << "a restored instrument name never leaves the drag folder";
}

TEST (AlignNames, ExportNamesReplaceUnsafeCharacters)
{
    EXPECT_EQ (alignnames::exportBaseName ("", ""), "ondalure_ondalure_Stem");
    // After trimming, the colon, space and slash each become an underscore: 'Lead: Gtr/1' gives
    // 'Lead__Gtr_1'.
    EXPECT_EQ (alignnames::exportBaseName ("  Lead: Gtr/1 ", "Bass"), "Lead__Gtr_1_Bass_Stem");
    EXPECT_EQ (alignnames::exportNamePart ("a\\b*c?d\"e<f>g|h.i", "x"), "a_b_c_d_e_f_g_h_i");

    const juce::File folder ("/tmp/exports");
    // A missing or non-wav extension becomes .wav; .WAV is kept as it is.
    EXPECT_EQ (alignnames::exportTarget (folder.getChildFile ("take")), folder.getChildFile ("take.wav"));
    EXPECT_EQ (alignnames::exportTarget (folder.getChildFile ("take.WAV")), folder.getChildFile ("take.WAV"));
    EXPECT_EQ (alignnames::exportTarget (folder.getChildFile ("take.mp3")), folder.getChildFile ("take.wav"));
}

TEST (AlignCache, KeysSayVersionQualityAndInstrument)
{
    EXPECT_EQ (stemKey (0, "Drums", true), "0|L|Drums");
    EXPECT_EQ (stemKey (1, "Bass", false), "1|S|Bass");
    EXPECT_EQ (stemKeyPrefix (1, false), "1|S|");
}

TEST (AlignCache, CorrectedEntriesKeepTheirRenders)
{
    AlignCache cache;
    // Bass differs from Drums only in the seventh value and Keys only in the eighth; both count as
    // corrected, Drums does not.
    cache["0|L|Bass"] = { "/p/aligned_b.wav", "/p/adjusted_b.wav", "/s.wav", 0, 10, 0, -40.0, 1.0 };
    cache["0|L|Keys"] = { "/p/aligned_k.wav", "/p/adjusted_k.wav", "/s.wav", 0, 10, 0, 0.0, 1.002 };
    cache["0|L|Drums"] = { "/p/aligned_d.wav", "/p/adjusted_d.wav", "/s.wav", 0, 10, 0, 0.0, 1.0 };

    EXPECT_EQ (aligncache::correctedFiles (cache),
               juce::StringArray ({ "/p/aligned_b.wav", "/p/adjusted_b.wav", "/p/aligned_k.wav", "/p/adjusted_k.wav" }));
}
} // namespace
