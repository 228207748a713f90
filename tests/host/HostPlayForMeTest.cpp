// "Play for Me" through the built bundle, with the window closed a second later as users do
// while a job runs: the versions, the stems and the aligned stem still arrive, the host's
// playback carries the stem at the take's place, and the window opened again shows the part.

#include "HostDesk.h"
#include "HostProject.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

using namespace hosttest;

namespace
{
constexpr const char* projectId = "c105ed0000000000000000000000f0e1";
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
const juce::Rectangle<int> generatedWaveform { 42, 348, 996, 94 };
const juce::Point<int> acousticGuitar { 113, 529 }, playForMe { 888, 653 };

juce::AudioBuffer<float> readWhole (const juce::File& file, double& fileRate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        return {};

    fileRate = reader->sampleRate;
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}
} // namespace

TEST (HostPlayForMe, TheWindowClosedASecondAfterPlayForMeTheStemStillArrivesAndPlaysInTheHost)
{
    SignedInUser user;
    if (! user.ready())
        GTEST_SKIP() << "the local service did not start";

    ASSERT_TRUE (enableDawSync());

    auto plugin = loadPlugin (rate, blockSize);
    ASSERT_NE (plugin, nullptr);
    ondtest::StateBlob project;
    project.xml = ondtest::stateXml (projectId, 1, "currentPartIdx=\"0\"", "valid=\"0\"");
    const auto opened = hostStateFor (project.build());
    plugin->setStateInformation (opened.getData(), (int) opened.getSize());
    const auto folder = instanceFolder (juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {})), projectId);
    const auto take = folder.getChildFile ("recording_p0.ogg");

    juce::Image emptyGenerated;
    {
        auto audio = std::make_unique<HostAudio> (*plugin, rate, blockSize);
        OpenWindow window (*plugin);
        emptyGenerated = window.grab (generatedWaveform);
        ASSERT_TRUE (window.clickRecordUntil ([&] { return take.existsAsFile(); })) << "Record armed a take";
        audio->play (4.0, 25.0);
        audio->stop();
        audio.reset();

        window.click (acousticGuitar.x, acousticGuitar.y);
        user.armSwitch ("vocal_probe", "verdict", "NO_VOCALS"); // the host's input is noise
        window.click (playForMe.x, playForMe.y, 1000);
    } // closed a second after "Play for Me"

    std::unique_ptr<juce::XmlElement> part;
    juce::File stem;
    const auto arrived = runHostUntil ([&]
    {
        runHostFor (500); // a host saves now and then, not at every event
        part = savedPart (*plugin, 0);
        stem = part != nullptr ? playedStem (*part, folder) : juce::File();
        return stem.existsAsFile();
    }, 240000);
    ASSERT_TRUE (arrived) << "the aligned stem arrived with no window open: " << (part != nullptr ? part->toString() : juce::String()).toStdString();
    EXPECT_EQ (juce::StringArray::fromLines (part->getStringAttribute ("generatedVersions").trim()).size(), 2)
        << part->getStringAttribute ("generatedVersions");
    EXPECT_FALSE (part->getStringAttribute ("stemCacheKeys").isEmpty()) << "the stems arrived";

    // The host plays across the take: the stem sounds at the take's place, as its file holds it.
    runHostFor (1000); // the host-synced stem decodes on the plug-in's worker pool
    const auto takeStart = part->getDoubleAttribute ("recStartSec");
    EXPECT_NEAR (takeStart, 4.0, 0.05);
    double fileRate = 0.0;
    const auto file = readWhole (stem, fileRate);
    ASSERT_GT (file.getNumSamples(), 0);
    plugin->setNonRealtime (true); // rendered as fast as the machine goes: an offline render
    const auto out = renderPlaying (*plugin, rate, blockSize, takeStart - 0.5, (int) (4.0 * rate) / blockSize);
    const auto lead = (int) std::lround (0.5 * rate);

    EXPECT_LT (out.getMagnitude (0, lead - 64), 1.0e-6f) << "silence before the take";

    if (fileRate == rate)
    {
        float worst = 0.0f;
        for (int i = 0; i < juce::jmin (file.getNumSamples(), out.getNumSamples() - lead); ++i)
            worst = juce::jmax (worst, std::abs (out.getSample (0, lead + i) - file.getSample (0, i)));
        EXPECT_LT (worst, 1.0e-4f) << "sample for sample from the take's start";
    }
    else
    {
        const auto heardLevel = out.getRMSLevel (0, lead, out.getNumSamples() - lead);
        const auto fileLevel = file.getRMSLevel (0, 0, juce::jmin (file.getNumSamples(), (int) (3.5 * fileRate)));
        EXPECT_NEAR (heardLevel, fileLevel, 0.1f * fileLevel) << "the stem plays from the take's start";
    }

    // Opened again, the window shows the part: the aligned stem in the generated view.
    OpenWindow window (*plugin);
    EXPECT_TRUE (runHostUntil ([&] { return differingPixels (window.grab (generatedWaveform), emptyGenerated) > 500; }, 5000))
        << "the aligned stem's waveform is drawn";
    plugin->releaseResources();
}
