/*
 * Tests of the machine identifier. computeMachineId turns the first non-blank identifier file into
 * 64 lower-case hex characters, and when none is found it uses a 36-character identifier kept in a
 * fallback file. randomUuidText must have the version-4 form, and concurrent first calls to
 * machineId must agree.
 */
#include "account/MachineId.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
bool isLowerHex (const juce::String& s, int length)
{
    return s.length() == length && s.containsOnly ("0123456789abcdef");
}

struct TempFolder
{
    TempFolder() { dir.createDirectory(); }
    ~TempFolder() { dir.deleteRecursively(); }
    juce::File dir = juce::File::createTempFile ("mid");
};
} // namespace

TEST (MachineId, HashesTheFirstRawIdentifierFound)
{
    TempFolder tmp;
    // The missing and whitespace-only files are skipped, so first is used; second shows that later
    // files are ignored.
    const auto missing = tmp.dir.getChildFile ("missing");
    const auto empty = tmp.dir.getChildFile ("empty");
    const auto first = tmp.dir.getChildFile ("first");
    const auto second = tmp.dir.getChildFile ("second");
    empty.replaceWithText ("  \n");
    first.replaceWithText ("0123456789abcdef0123456789abcdef\n");
    second.replaceWithText ("fedcba9876543210fedcba9876543210\n");
    const auto fallback = tmp.dir.getChildFile ("mid");

    const auto a = ond::computeMachineId ({ missing, empty, first, second }, fallback);
    EXPECT_TRUE (isLowerHex (a, 64)) << a;
    EXPECT_EQ (a, ond::computeMachineId ({ first }, fallback)) << "the same raw identifier, the same result";
    EXPECT_NE (a, ond::computeMachineId ({ second }, fallback));
    // When a raw identifier is found, the fallback file is never created.
    EXPECT_FALSE (fallback.exists()) << "a raw identifier needs no fallback file";
}

TEST (MachineId, FallbackFileMakesItStableAcrossRuns)
{
    TempFolder tmp;
    const auto fallback = tmp.dir.getChildFile ("Ondalure/mid");

    const auto firstRun = ond::computeMachineId ({ tmp.dir.getChildFile ("none") }, fallback);
    ASSERT_TRUE (fallback.existsAsFile());

    const auto written = fallback.loadFileAsString();
    // The fallback holds a 36-character identifier.
    EXPECT_EQ (written.length(), 36);
    // An empty list forces the fallback file to be read back, and the result must match the first
    // run.
    EXPECT_EQ (ond::computeMachineId ({}, fallback), firstRun);
    EXPECT_EQ (fallback.loadFileAsString(), written) << "read back, not rewritten";
}

TEST (MachineId, RandomIdentifierHasTheVersion4Form)
{
    for (int i = 0; i < 50; ++i)
    {
        const auto id = ond::randomUuidText();
        const auto groups = juce::StringArray::fromTokens (id, "-", {});

        ASSERT_EQ (id.length(), 36) << id;
        ASSERT_EQ (groups.size(), 5) << id;
        EXPECT_EQ (groups[0].length(), 8);
        EXPECT_EQ (groups[1].length(), 4);
        EXPECT_EQ (groups[2].length(), 4);
        EXPECT_EQ (groups[3].length(), 4);
        EXPECT_EQ (groups[4].length(), 12);
        // The third group starts with the version digit 4, and the fourth group's first character
        // is one of 8, 9, a or b.
        EXPECT_EQ (groups[2][0], '4') << id;
        EXPECT_TRUE (juce::String ("89ab").containsChar (groups[3][0])) << id;
        EXPECT_TRUE (id.removeCharacters ("-").containsOnly ("0123456789abcdef")) << id;
    }
}

TEST (MachineId, FirstCallsFromTwoThreadsAgree)
{
    juce::String a, b;
    // Two threads race on the first call; both results and a later call must be the same.
    std::thread t1 ([&a] { a = ond::machineId(); });
    std::thread t2 ([&b] { b = ond::machineId(); });
    t1.join();
    t2.join();

    EXPECT_TRUE (isLowerHex (a, 64));
    EXPECT_EQ (a, b);
    EXPECT_EQ (ond::machineId(), a);
}
