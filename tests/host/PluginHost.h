#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace hosttest
{
/** The built Ondalure.vst3 bundle folder. */
juce::File bundleDir();

/** The plug-in binary inside the bundle. */
juce::File bundleBinary();

/** Scans the bundle and returns its one plug-in description (fails the test when there is none). */
juce::PluginDescription describeBundle();

/** Instantiates the plug-in from the bundle and prepares it for stereo in and out. */
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (double sampleRate, int blockSize);

/** A play head the tests move by hand, like a DAW's transport. */
class ScriptedPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override;

    /** Moves the transport by one block when it is playing. */
    void advance (int numSamples, double sampleRate);

    double seconds = 0.0;
    double ppq = 0.0;
    double bpm = 120.0;
    double sampleRate = 48000.0; ///< the host's rate, for the time in samples a VST3 host passes on
    int numerator = 4;
    bool playing = false;
};

/** Fills a buffer with reproducible noise. */
void fillWithNoise (juce::AudioBuffer<float>& buffer, int seed);

/** What the plug-in puts out, with silent input and the transport playing, for `numBlocks`
    blocks from host time `fromSeconds`.
*/
juce::AudioBuffer<float> renderPlaying (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize,
                                        double fromSeconds, int numBlocks);
} // namespace hosttest
