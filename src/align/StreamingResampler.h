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

    /** Takes the next `count` input samples and produces every output they complete. */
    void push (const float* input, int count);

    /** Produces the remaining outputs and hands over the whole output. */
    std::vector<float> finish();

private:
    struct Step
    {
        int outputs = 0;       ///< outputs the pending samples complete
        size_t consumed = 0;   ///< input samples those outputs take
        double position = 1.0; ///< the interpolator's sub-sample position afterwards
    };

    Step plan (size_t available) const;
    void produce (const Step& step);

    double speedRatio;
    double position = 1.0; // mirrors the interpolator's sub-sample position
    juce::LagrangeInterpolator interpolator;
    std::vector<float> pending;
    std::vector<float> output;
    size_t produced = 0;
};
} // namespace ond
