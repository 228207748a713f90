/*
 * Tests how the processor presents itself to hosts and to its own settings. Project changes are
 * reported by flipping a hidden stateRev parameter, which HostListener counts alongside
 * non-parameter state changes, and saving clears the dirty mark. Other tests cover the reported
 * name, programs, tail and parameter, and settings that are clamped and written to the user
 * settings file or read at construction. They also cover state notifications posted to the message
 * thread, and seeking and selecting preview files on a prepared processor.
 */
#include "ProcessorInternals.h"
#include "plugin/PluginProcessor.h"
#include "core/UserFolders.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
/** Records what a host would hear from the processor's change notifications. */
struct HostListener : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++parameterChanges; }

    // Only changes whose details flag non-parameter state are counted.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged)
            ++stateChanges;
    }

    int parameterChanges = 0;
    int stateChanges = 0;
};

float stateRevValue (OndalureAudioProcessor& p)
{
    // This reads the normalised value through the base parameter interface.
    return static_cast<juce::AudioProcessorParameter&> (*ondtest::internals (p).stateRev).getValue();
}
} // namespace

TEST (ProjectDirty, FlipsStateRevOnceUntilTheNextSave)
{
    OndalureAudioProcessor p { ondtest::offlineAddresses() };
    HostListener host;
    p.addListener (&host);

    const auto before = stateRevValue (p);
    // The second call, made while already dirty, changes nothing: there is one flip, one parameter
    // change and one state change.
    p.markProjectDirty();
    p.markProjectDirty();

    EXPECT_NE (stateRevValue (p), before);
    EXPECT_EQ (host.parameterChanges, 1);
    EXPECT_EQ (host.stateChanges, 1);

    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    EXPECT_FALSE (ondtest::internals (p).projectDirty.load());

    // After the save cleared the mark, this call flips stateRev again, back to its first value,
    // and the host sees a second parameter change.
    p.markProjectDirty();
    EXPECT_EQ (stateRevValue (p), before);
    EXPECT_EQ (host.parameterChanges, 2);

    p.removeListener (&host);
}

TEST (ProjectDirty, IgnoredOffTheMessageThread)
{
    OndalureAudioProcessor p { ondtest::offlineAddresses() };
    // When called from a plain thread rather than the message thread, the mark is not set.
    std::thread ([&p] { p.markProjectDirty(); }).join();
    EXPECT_FALSE (ondtest::internals (p).projectDirty.load());
}

TEST (ProcessorIdentity, ProgramsTailAndParameters)
{
    OndalureAudioProcessor p { ondtest::offlineAddresses() };

    EXPECT_EQ (p.getName(), "Ondalure");
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "Default");
    // The tail is 3600 s while running in real time and 0 once rendering offline.
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 3600.0);
    p.setNonRealtime (true);
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 0.0);

    ASSERT_EQ (p.getParameters().size(), 1);
    auto* param = dynamic_cast<juce::AudioProcessorParameterWithID*> (p.getParameters()[0]);
    ASSERT_NE (param, nullptr);
    EXPECT_EQ (param->getParameterID(), "stateRev");
    EXPECT_EQ (param->getName (32), "State");
    EXPECT_EQ (param->getVersionHint(), 1);
}

TEST (ProcessorSettings, StemPrepSecondsIsClampedAndStoredInTheUserSettings)
{
    struct Case { double given, stored; };

    // 1 is raised to 5, 42.5 is kept, and 9000 is lowered to 600. Each value is read back through
    // a fresh PropertiesFile, so it must already be on disk.
    for (auto c : { Case { 1.0, 5.0 }, Case { 42.5, 42.5 }, Case { 9000.0, 600.0 } })
    {
        OndalureAudioProcessor p { ondtest::offlineAddresses() };
        p.setStemPrepSeconds (c.given);

        juce::PropertiesFile onDisk (ond::settingsFile(), {});
        EXPECT_DOUBLE_EQ (onDisk.getDoubleValue ("stemPrepSeconds"), c.stored) << c.given;
    }
}

TEST (ProcessorSettings, ReadAtConstruction)
{
    {
        // The settings are written as XML before the processor exists, so only reading at
        // construction can pick them up.
        juce::PropertiesFile::Options o;
        o.storageFormat = juce::PropertiesFile::storeAsXML;
        juce::PropertiesFile settings (ond::settingsFile(), o);
        settings.setValue ("dawSync", true);
        settings.setValue ("websiteUrl", "http://127.0.0.1:9/base//");
        settings.saveIfNeeded();
    }

    OndalureAudioProcessor p { ondtest::offlineAddresses() };
    EXPECT_TRUE (p.isDawSyncOn());
    // The account's lock is held while its client is read, and trailing slashes are dropped, so
    // "base//" becomes "base".
    const juce::ScopedLock sl (ondtest::internals (p).account.authLock);
    EXPECT_EQ (ondtest::internals (p).account.authClient.baseUrl, "http://127.0.0.1:9/base");

    // Removing the file keeps these values from reaching later tests.
    ond::settingsFile().deleteFile();
}

TEST (ProcessorNotify, StateChangedRunsOnTheMessageThreadOnlyWhileAlive)
{
    int calls = 0;
    {
        OndalureAudioProcessor p { ondtest::offlineAddresses() };
        p.setStateListener ([&calls] { ++calls; });
        p.notifyStateChanged();
        EXPECT_EQ (calls, 0) << "posted, not called at once";
        EXPECT_TRUE (ondtest::runMessageLoopUntil ([&calls] { return calls == 1; }));

        // This notification is posted just before the processor is destroyed, and the dispatch
        // below must not deliver it.
        p.notifyStateChanged();
    }

    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (calls, 1) << "a notification posted before destruction does nothing afterwards";
}

class PreviewSeek : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = juce::File::createTempFile ("ondalure-seek");
        // The clips last 2 s and 5 s at 44.1 kHz, the same rate the processor is prepared with.
        shortFile = ondtest::writeSineWav (dir.getChildFile ("short.wav"), 44100.0, 2.0);
        longFile = ondtest::writeSineWav (dir.getChildFile ("long.wav"), 44100.0, 5.0);
        processor.prepareToPlay (44100.0, 512);
    }

    void TearDown() override { dir.deleteRecursively(); }

    static double positionOf (ond::StemPlayer& player, size_t track)
    {
        // at throws for a missing track instead of reading past the list.
        return player.tracks.at (track)->transport.getCurrentPosition();
    }

    juce::File dir, shortFile, longFile;
    OndalureAudioProcessor processor { ondtest::offlineAddresses() };
};

TEST_F (PreviewSeek, GeneratedSideClampsToZeroAndItsLength)
{
    processor.selectGenerated (longFile, false);
    ASSERT_EQ (processor.previewSource(), 1);

    struct Case { double seek, expected; };
    // -3 s clamps to 0, 1.5 s is kept, and 99 s clamps to 5 s, the length of the clip.
    for (auto c : { Case { -3.0, 0.0 }, Case { 1.5, 1.5 }, Case { 99.0, 5.0 } })
    {
        processor.seekPlayback (c.seek);
        EXPECT_NEAR (positionOf (processor.generatedPlayer(), 0), c.expected, 1e-3) << c.seek;
    }
}

TEST_F (PreviewSeek, InSyncEachPlayerClampsToItsOwnLongestTrack)
{
    processor.generatedPlayer().loadStem ("a", shortFile);
    processor.generatedPlayer().loadStem ("b", longFile);
    // Sync is switched on directly, with tracks of 2 s and 5 s on the generated player.
    ondtest::internals (processor).inSync = true;

    processor.seekPlayback (3.0);
    // 3 s lies past the 2 s track but inside the 5 s one, so the position is not limited by the
    // shorter track.
    EXPECT_NEAR (positionOf (processor.generatedPlayer(), 1), 3.0, 1e-3);

    processor.seekPlayback (60.0);
    EXPECT_NEAR (positionOf (processor.generatedPlayer(), 1), 5.0, 1e-3) << "the end of the longest track";
}

TEST_F (PreviewSeek, WithoutAUsableSourceNothingMoves)
{
    processor.seekPlayback (1.0);
    EXPECT_TRUE (processor.recordingPlayer().tracks.empty());
    EXPECT_FALSE (ondtest::internals (processor).recPlaybackLoaded) << "no recording: nothing is loaded";

    // Forcing the generated side as the source while it has no tracks still loads nothing.
    ondtest::internals (processor).playSource = 1;
    processor.seekPlayback (1.0);
    EXPECT_TRUE (processor.generatedPlayer().tracks.empty());
}

TEST_F (PreviewSeek, SelectGeneratedIgnoresMissingFilesAndFolders)
{
    processor.selectGenerated (dir.getChildFile ("missing.wav"), true);
    processor.selectGenerated (dir, true);

    EXPECT_TRUE (processor.generatedPlayer().tracks.empty());
    EXPECT_FALSE (processor.isPreviewPlaying());
    EXPECT_EQ (processor.previewSource(), 0);
}
