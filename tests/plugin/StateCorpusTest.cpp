// Replays the state fuzzer's seed corpus (fuzz/corpus/state) through setStateInformation.

#include "TestEnvironment.h"
#include "core/UserFolders.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

TEST (StateCorpus, EverySeedRestoresWithoutHarm)
{
    // Every regular file directly inside the corpus folder is a seed, without searching
    // subfolders. At least five are required, so an empty or wrongly placed folder fails instead
    // of passing with nothing replayed.
    const auto corpus = juce::File (ONDALURE_STATE_CORPUS).findChildFiles (juce::File::findFiles, false, "*");
    ASSERT_GE (corpus.size(), 5) << ONDALURE_STATE_CORPUS;

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // The sentinel is written before any seed is restored. After each restore its text must be
    // unchanged, so a seed that makes the restore write files under the home folder is caught.
    const auto sentinel = home.getChildFile ("sentinel.txt");
    sentinel.replaceWithText ("keep me");

    for (auto& seed : corpus)
    {
        SCOPED_TRACE (seed.getFileName().toStdString());
        juce::MemoryBlock blob;
        ASSERT_TRUE (seed.loadFileAsData (blob));

        // A fresh processor for each seed, so no part or file from one seed carries over into the
        // next.
        OndalureAudioProcessor p { ondtest::offlineAddresses() };
        p.setStateInformation (blob.getData(), (int) blob.getSize());

        // Whatever bytes a seed holds, the restore must leave between 1 and 20 parts and a current
        // part index inside them.
        EXPECT_FALSE (p.partRecords().empty());
        EXPECT_LE (p.partRecords().size(), 20u);
        EXPECT_GE (p.currentPart(), 0);
        EXPECT_LT (p.currentPart(), (int) p.partRecords().size());
        EXPECT_EQ (sentinel.loadFileAsString(), "keep me");
        EXPECT_FALSE (home.getChildFile ("evil.txt").exists());
        EXPECT_FALSE (ond::dataDir().getChildFile ("inst/evil.txt").exists());

        juce::MemoryBlock saved;
        p.getStateInformation (saved);
        // Saving after any restore must still produce at least four bytes of state.
        EXPECT_GE (saved.getSize(), 4u);
    }
}
