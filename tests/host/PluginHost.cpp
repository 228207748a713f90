/*
 * Loads the built VST3 bundle into a JUCE host for the tests and drives it. The bundle folder is
 * found from the binary path the build defines, scanned for its one description, instantiated and
 * prepared. It is then run block by block under a ScriptedPlayHead that the caller moves.
 * renderPlaying attaches its stack-local play head only for the length of its loop and detaches it
 * before returning.
 */
#include "PluginHost.h"

#include <gtest/gtest.h>

#include <cmath>

namespace hosttest
{
juce::File bundleBinary()
{
    return juce::File (ONDALURE_VST3_BINARY);
}

// Climbs three levels from the shared object: the architecture folder, then Contents, then the
// bundle folder, which is the path the VST3 scan takes.
juce::File bundleDir()
{
    // <bundle>.vst3/Contents/x86_64-linux/<name>.so
    return bundleBinary().getParentDirectory().getParentDirectory().getParentDirectory();
}

juce::PluginDescription describeBundle()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundleDir().getFullPathName());

    // Exactly one description is expected; with none, a default-constructed description is
    // returned instead of dereferencing an empty array.
    EXPECT_EQ (found.size(), 1);
    return found.isEmpty() ? juce::PluginDescription() : *found.getFirst();
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (double sampleRate, int blockSize)
{
    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = format.createInstanceFromDescription (describeBundle(), sampleRate, blockSize, error);

    if (instance == nullptr)
    {
        ADD_FAILURE() << "the plug-in did not load: " << error;
        return nullptr;
    }

    // The channel counts come from the instance's own current bus layout, so the play
    // configuration matches whatever buses it declares before prepareToPlay.
    auto layout = instance->getBusesLayout();
    instance->setPlayConfigDetails (layout.getMainInputChannels(), layout.getMainOutputChannels(), sampleRate, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);
    return instance;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> ScriptedPlayHead::getPosition() const
{
    PositionInfo info;
    info.setTimeInSeconds (seconds);
    // The sample position is derived from seconds at the head's own rate and rounded: 1.5 s at
    // 48000 gives 72000.
    info.setTimeInSamples ((juce::int64) std::llround (seconds * sampleRate));
    info.setPpqPosition (ppq);
    info.setBpm (bpm);
    info.setTimeSignature (TimeSignature { numerator, 4 });
    info.setIsPlaying (playing);
    return info;
}

void ScriptedPlayHead::advance (int numSamples, double sampleRate)
{
    if (! playing)
        return;

    // A 512-sample block at 48 kHz is about 0.01067 s, which at 120 bpm moves ppq by about 0.0213
    // beats; a stopped head stays put.
    const auto dt = numSamples / sampleRate;
    seconds += dt;
    ppq += dt * bpm / 60.0;
}

void fillWithNoise (juce::AudioBuffer<float>& buffer, int seed)
{
    juce::Random random (seed);

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
}

juce::AudioBuffer<float> renderPlaying (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize,
                                        double fromSeconds, int numBlocks)
{
    ScriptedPlayHead head;
    head.sampleRate = sampleRate;
    head.seconds = fromSeconds;
    head.playing = true;
    plugin.setPlayHead (&head);

    juce::AudioBuffer<float> all (2, numBlocks * blockSize);
    juce::MidiBuffer midi;

    for (int b = 0; b < numBlocks; ++b)
    {
        // A fresh cleared buffer per block keeps the input silent, so the output holds only what
        // the plug-in makes itself.
        juce::AudioBuffer<float> io (2, blockSize);
        io.clear();
        plugin.processBlock (io, midi);
        // The head moves after processBlock, so each block sees the position of its own first
        // sample.
        head.advance (blockSize, sampleRate);
        for (int ch = 0; ch < 2; ++ch)
            all.copyFrom (ch, b * blockSize, io, ch, 0, blockSize);
    }

    // Detaching matters because the head is destroyed on return and the instance would otherwise
    // keep a dangling pointer.
    plugin.setPlayHead (nullptr);
    return all;
}
} // namespace hosttest
