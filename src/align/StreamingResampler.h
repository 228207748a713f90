#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace ond
{
/** Resamples a signal that arrives block by block with one juce::LagrangeInterpolator,
    giving exactly the samples of a single call over the whole signal (zeros are fed past
    its end), so the whole signal never has to be held at its original rate. Any thread.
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

    double speedRatio;
    juce::LagrangeInterpolator interpolator;
    std::vector<float> pending;
    std::vector<float> output;
    size_t produced = 0;
};
} // namespace ond
