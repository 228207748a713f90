#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace ond
{
/** Resamples a signal that arrives block by block with one juce::LagrangeInterpolator,
    giving exactly the samples of a single call over the whole signal (zeros are fed past
    its end), so the whole signal never has to be held at its original rate. At a whole
    ratio (44.1 kHz to 22.05 kHz) the interpolator always reads a whole sample, two behind
    the newest, so those samples are picked directly. Any thread.
*/
class StreamingResampler
{
public:
    /** speedRatio: input samples per output sample; totalInput: length of the whole input.
        The output has floor (totalInput / speedRatio) samples. */
    StreamingResampler (double speedRatio, juce::int64 totalInput);

    /** Takes the next `count` input samples and produces the outputs they surely complete. */
    void push (const float* input, int count);

    /** Produces the remaining outputs and hands over the whole output. */
    std::vector<float> finish();

private:
    void produce (size_t outputs);
    void pick (const float* input, int count);

    double speedRatio;
    int wholeRatio = 0;         ///< the ratio when it is a whole number, else 0
    juce::int64 consumed = 0;   ///< input samples taken so far (whole ratios)
    juce::LagrangeInterpolator interpolator;
    std::vector<float> pending;
    std::vector<float> output;
    size_t produced = 0;
};
} // namespace ond
