/*
 * Checks ond::StemPlayer against WAV files written into a per-test temporary folder. The tests
 * cover refusing unreadable input, the player's length over tracks of different rates, staying
 * playable across release and prepare, and emptying it.
 */
#include "playback/StemPlayer.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

class StemPlayerTest : public ::testing::Test
{
protected:
    // createTempFile only names a fresh path; the folder itself appears when a test or the WAV
    // writer creates it.
    void SetUp() override { dir = juce::File::createTempFile ("ondalure-player"); }
    void TearDown() override { dir.deleteRecursively(); }

    juce::File dir;
    ond::StemPlayer player;
};

TEST_F (StemPlayerTest, UnreadableFilesAddNothing)
{
    auto text = dir.getChildFile ("notes.wav");
    dir.createDirectory();
    text.replaceWithText ("not audio");

    // A text file named .wav and a file that does not exist must both be dropped without adding a
    // track.
    player.loadStem ("x", text);
    player.loadStem ("y", dir.getChildFile ("missing.wav"));

    EXPECT_TRUE (player.tracks.empty());
    EXPECT_DOUBLE_EQ (player.lengthSeconds(), 0.0);
}

TEST_F (StemPlayerTest, LengthIsTheLongestTrackAtItsOwnRate)
{
    player.loadStem ("a", ondtest::writeSineWav (dir.getChildFile ("a.wav"), 48000.0, 2.0));
    // A 3 s mono file at 22050 Hz has 66150 samples against 96000 for 2 s at 48 kHz, so a length
    // of 3 s proves length is taken in seconds at each track's rate.
    player.loadStem ("b", ondtest::writeSineWav (dir.getChildFile ("b.wav"), 22050.0, 3.0, 440.0, 1));

    ASSERT_EQ (player.tracks.size(), 2u);
    EXPECT_EQ (player.tracks[1]->name, "b");
    EXPECT_TRUE (player.tracks[1]->enabled);
    EXPECT_NEAR (player.lengthSeconds(), 3.0, 1e-6);
}

TEST_F (StemPlayerTest, ReleaseThenPrepareKeepsTracksPlayable)
{
    player.prepare (44100.0, 512);
    player.loadStem ("a", ondtest::writeSineWav (dir.getChildFile ("a.wav"), 44100.0, 1.0));
    player.release();
    player.prepare (48000.0, 256);

    // After 200 ms of play, one block is pulled straight from the mixer; a peak above 0.1 shows
    // the track loaded before release sounds at the new rate and block size.
    player.play();
    juce::Thread::sleep (200);

    juce::AudioBuffer<float> out (2, 256);
    out.clear();
    player.mixer.getNextAudioBlock (juce::AudioSourceChannelInfo (out));
    EXPECT_GT (out.getMagnitude (0, 256), 0.1f);
}

TEST_F (StemPlayerTest, ClearStemsEmptiesThePlayer)
{
    player.loadStem ("a", ondtest::writeSineWav (dir.getChildFile ("a.wav"), 44100.0, 1.0));
    player.clearStems();
    EXPECT_TRUE (player.tracks.empty());
    EXPECT_DOUBLE_EQ (player.lengthSeconds(), 0.0);
}
