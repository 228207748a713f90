// Host-synced stems in a host that restores a project and plays it without ever opening the
// plug-in's window, also after the host changes its sample rate.

#include "PluginHost.h"
#include "../StateBlob.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

using namespace hosttest;

namespace
{
constexpr const char* projectId = "da5c0ffee5da5c0ffee5da5c0ffee5da";
constexpr int blockSize = 512;
constexpr double takeStart = 1.0, stemSeconds = 0.5, playFrom = 0.5;

juce::File userFolder (const char* variable)
{
    return juce::File (juce::SystemStats::getEnvironmentVariable (variable, {})).getChildFile ("Ondalure");
}

/** A 48 kHz stereo WAV file of constant 0.5 (24-bit, so the value is exact). */
void writeStem (const juce::File& file)
{
    const auto length = (int) (stemSeconds * 48000.0);
    juce::AudioBuffer<float> audio (2, length);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (audio.getWritePointer (ch), 0.5f, length);

    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 2, 24, {}, 0));
    writer->writeFromAudioSampleBuffer (audio, 0, length);
}

/** The host plays from `playFrom` seconds with silent input and returns what the plug-in put out. */
juce::AudioBuffer<float> playFromStart (juce::AudioPluginInstance& plugin, double rate)
{
    return renderPlaying (plugin, rate, blockSize, playFrom, (int) (1.5 * rate) / blockSize);
}

/** Where the stem is heard: the first and one past the last sample above half its level. */
juce::Range<int> heard (const juce::AudioBuffer<float>& out)
{
    int first = -1, end = -1;
    for (int i = 0; i < out.getNumSamples(); ++i)
        if (std::abs (out.getSample (1, i) - 0.5f) < 0.01f)
        {
            if (first < 0)
                first = i;
            end = i + 1;
        }

    return { first, end };
}
/** "Sync DAW playback" on, and a project whose part's aligned stem is on disk; the take started
    at one second of host time. Returns the project's state as the host keeps it. */
juce::MemoryBlock projectWithAnAlignedStem (const juce::File& settings)
{
    settings.getParentDirectory().createDirectory();
    settings.replaceWithText (R"(<?xml version="1.0" encoding="UTF-8"?><PROPERTIES><VALUE name="dawSync" val="1"/></PROPERTIES>)");
    writeStem (userFolder ("XDG_DATA_HOME").getChildFile ("inst").getChildFile (projectId).getChildFile ("p0/aligned/stem.wav"));

    ondtest::StateBlob opened;
    opened.xml = ondtest::stateXml (projectId, 1, "currentPartIdx=\"0\"",
                                    "valid=\"1\" alignedStemFile=\"p0/aligned/stem.wav\" recStartSec=\"1.0\" recStartValid=\"1\"");
    juce::XmlElement hostXml ("VST3PluginState");
    hostXml.createNewChildElement ("IComponent")->addTextElement (opened.build().toBase64Encoding());
    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (hostXml, hostState);
    return hostState;
}
} // namespace

TEST (HostDawStems, ARestoredProjectPlaysItsAlignedStemWithoutTheWindowAtEitherRate)
{
    const auto settings = userFolder ("XDG_CONFIG_HOME").getChildFile ("Ondalure.settings");
    const auto hostState = projectWithAnAlignedStem (settings);
    ASSERT_TRUE (settings.existsAsFile());

    // The project is saved by one instance and reopened into a new one.
    juce::MemoryBlock saved;
    {
        auto first = loadPlugin (48000.0, blockSize);
        ASSERT_NE (first, nullptr);
        first->setStateInformation (hostState.getData(), (int) hostState.getSize());
        first->getStateInformation (saved);
    }

    auto plugin = loadPlugin (48000.0, blockSize);
    ASSERT_NE (plugin, nullptr);
    plugin->setStateInformation (saved.getData(), (int) saved.getSize());
    juce::Thread::sleep (500); // the stem decodes on the plug-in's worker pool

    const auto at48 = heard (playFromStart (*plugin, 48000.0));
    EXPECT_EQ (at48.getStart(), (int) ((takeStart - playFrom) * 48000.0)) << "the stem enters at the take's start";
    EXPECT_EQ (at48.getLength(), (int) (stemSeconds * 48000.0));

    // The host switches to 44.1 kHz: the stem lands at the same time and keeps its length.
    plugin->releaseResources();
    plugin->setPlayConfigDetails (2, 2, 44100.0, blockSize);
    plugin->prepareToPlay (44100.0, blockSize);
    juce::Thread::sleep (500);

    const auto at44 = heard (playFromStart (*plugin, 44100.0));
    // (The resampler's first few samples ramp up from silence.)
    EXPECT_NEAR (at44.getStart(), (takeStart - playFrom) * 44100.0, 4.0);
    EXPECT_NEAR (at44.getLength(), stemSeconds * 44100.0, 4.0);

    plugin->releaseResources();
    settings.deleteFile();
}

TEST (HostDawStems, AnOfflineRenderRightAfterARestoreHoldsTheStem)
{
    const auto settings = userFolder ("XDG_CONFIG_HOME").getChildFile ("Ondalure.settings");
    const auto hostState = projectWithAnAlignedStem (settings);
    ASSERT_TRUE (settings.existsAsFile());

    // A bounce: the host switches to offline rendering, restores and renders at once, as fast
    // as it can, without waiting for anything.
    auto plugin = loadPlugin (48000.0, blockSize);
    ASSERT_NE (plugin, nullptr);
    plugin->setNonRealtime (true);
    plugin->setStateInformation (hostState.getData(), (int) hostState.getSize());

    const auto rendered = heard (playFromStart (*plugin, 48000.0));
    EXPECT_EQ (rendered.getStart(), (int) ((takeStart - playFrom) * 48000.0)) << "the stem enters at the take's start";
    EXPECT_EQ (rendered.getLength(), (int) (stemSeconds * 48000.0));

    plugin->releaseResources();
    settings.deleteFile();
}

