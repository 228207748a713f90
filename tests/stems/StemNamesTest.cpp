/*
 * Checks the name tables that tie the window's instruments to stem names and to ordered lists of
 * candidate names. It also checks the matching that picks a delivered stem by those candidates,
 * and the per-clip stem list kept as three parallel arrays. That list matches stem ids by
 * preference, replaces a clip's entries when new stems are reported, and writes itself to a JSON
 * cache file.
 */
#include "core/StemKey.h"
#include "stems/StemNames.h"
#include "stems/SunoStemList.h"

#include <gtest/gtest.h>

namespace
{
// Joins with commas so a list compares as one string.
juce::String joined (const juce::StringArray& list) { return list.joinIntoString (","); }
} // namespace

TEST (StemNames, EveryInstrumentOfTheWindowHasItsStemAndCandidates)
{
    // Each row gives the stem an instrument maps to and the names tried for it after separation,
    // in order; an empty instrument falls to Other, and "bass guitar" lands on Guitar, not Bass.
    const struct { const char* instrument; const char* stem; const char* separation; } cases[] = {
        { "Acoustic Gtr", "Guitar", "Guitar" },
        { "Electric Gtr", "Guitar", "Guitar" },
        { "Piano", "Keyboards", "Piano,Keyboards,Keyboard,Keys,Synth" },
        { "E-Piano", "Keyboards", "Piano,Keyboards,Keyboard,Keys,Synth" },
        { "Drums", "Drums", "Drums" },
        { "Bass", "Bass", "Bass" },
        { "Strings", "Strings", "Strings,Synth,Other" },
        { "Synth FX", "Synth", "Synth,Other" },
        { "", "Other", "Other,Synth" },
        { "bass guitar", "Guitar", "Guitar" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (ond::instrumentToStem (c.instrument), juce::String (c.stem)) << c.instrument;
        EXPECT_EQ (joined (ond::separationCandidates (c.instrument)), juce::String (c.separation)) << c.instrument;
    }

    // An unknown stem such as Ukulele yields just itself, and a lower-case stem comes back
    // capitalised.
    const struct { const char* stem; const char* want; } wants[] = {
        { "Keyboards", "Keyboards,Piano,Keys,Synth" },
        { "bass", "Bass" },
        { "Strings", "Strings,Synth,Other" },
        { "Synth", "Synth,Other" },
        { "Ukulele", "Ukulele" },
    };

    for (const auto& w : wants)
        EXPECT_EQ (joined (ond::wantCandidates (w.stem)), juce::String (w.want)) << w.stem;

    // The key joins an index, S or L by the flag, and the stem name with bars.
    EXPECT_EQ (ond::stemKey (1, "Bass", false), "1|S|Bass");
    EXPECT_EQ (ond::stemKey (0, "Keyboards", true), "0|L|Keyboards");
}

TEST (StemNames, CandidatesAreTriedBeforeDeliveredNames)
{
    const auto piano = ond::separationCandidates ("Piano");
    // The candidate order decides, not the delivered order: Keys comes before Synth among the
    // candidates, so "keys" wins though "synth" is listed first.
    EXPECT_EQ (ond::matchStemName (piano, { "synth", "keys" }), "keys") << "Keys is the 4th candidate, Synth the 5th";
    EXPECT_EQ (ond::matchStemName ({ "Synth" }, { "drums", "Synth Pad" }), "Synth Pad");
    EXPECT_EQ (ond::matchStemName ({ "Guitar" }, { "gtr", "bass" }), "");
    // Matching ignores case and accepts containment, as with "Synth Pad"; an abbreviation such as
    // "gtr" does not match, and an empty delivered name is skipped.
    EXPECT_EQ (ond::matchStemName ({ "Guitar" }, { "", "guitar" }), "guitar") << "an empty name serves nothing";
}

// The three arrays are parallel: index i holds one stem's clip, name and id.
TEST (SunoStemList, MatchesStemsOfTheClipByPreference)
{
    ond::SunoStemList list;
    list.clips = { "A", "A", "B", "A" };
    list.names = { "Synth", "Grand Piano", "Piano", "Bass" };
    list.ids = { "s1", "p1", "p2", "b1" };

    // For Keyboards the candidates are Keyboards, Piano, Keys, Synth; no name contains Keyboards,
    // "Grand Piano" contains Piano, so p1 beats s1. Clip B's Piano is ignored because only clip A
    // is searched.
    EXPECT_EQ (list.matchStemId ("A", "Keyboards"), "p1") << "Piano ranks above Synth, found by containment";
    EXPECT_EQ (list.matchStemId ("A", "Bass"), "b1");
    EXPECT_EQ (list.matchStemId ("B", "Bass"), "");
    EXPECT_EQ (list.matchStemId ("", "Bass"), "");

    // With ids one shorter, index 3 is no longer a complete entry, so its Bass is not found.
    list.ids.remove (3);
    EXPECT_EQ (list.matchStemId ("A", "Bass"), "") << "only as far as all three lists reach";
}

TEST (SunoStemList, ReportedStemsReplaceThoseOfTheirClip)
{
    ond::SunoStemList list;
    list.clips = { "A", "B", "A" };
    list.names = { "Bass", "Drums", "Synth" };
    list.ids = { "a1", "b1", "a2" };

    // The clip's old entries are removed and the reported ones appended in their given order,
    // while other clips keep their places.
    list.replaceClip ("A", { "n1", "n2", "n3" }, { "Guitar", "Bass", "Other" });
    EXPECT_EQ (joined (list.clips), "B,A,A,A");
    EXPECT_EQ (joined (list.names), "Drums,Guitar,Bass,Other");
    EXPECT_EQ (joined (list.ids), "b1,n1,n2,n3");

    const auto folder = juce::File::createTempFile ("stems");
    ASSERT_TRUE (list.writeCacheFile (folder));
    const auto text = folder.getChildFile ("stem_cache.json").loadFileAsString();
    // The cache uses CRLF line ends and writes clips, names and ids in that order.
    EXPECT_TRUE (text.contains ("\r\n"));
    EXPECT_LT (text.indexOf ("\"clips\""), text.indexOf ("\"names\""));
    EXPECT_LT (text.indexOf ("\"names\""), text.indexOf ("\"ids\""));
    EXPECT_EQ (juce::JSON::parse (text)["ids"][3].toString(), "n3");
    folder.deleteRecursively();
}
