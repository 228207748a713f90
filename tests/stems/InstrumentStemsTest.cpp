/*
 * Maps each instrument toggle to the stem it is separated into: the empty and unknown names give
 * "Other", and the mixed-case "bass GUITAR" gives Guitar, not Bass.
 */
#include "stems/InstrumentStems.h"

#include <gtest/gtest.h>

TEST (InstrumentStems, EveryToggleHasItsStem)
{
    const std::pair<const char*, const char*> cases[] = {
        { "Acoustic Gtr", "Guitar" }, { "Electric Gtr", "Guitar" }, { "Piano", "Keyboards" }, { "E-Piano", "Keyboards" },
        { "Drums", "Drums" },         { "Bass", "Bass" },           { "Strings", "Strings" },   { "Synth FX", "Synth" },
        { "", "Other" },              { "Kazoo", "Other" },         { "bass GUITAR", "Guitar" } };

    for (const auto& [instrument, stem] : cases)
        EXPECT_EQ (ond::instrumentToStem (instrument), stem) << instrument;
}
