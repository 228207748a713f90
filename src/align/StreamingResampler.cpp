#include "StreamingResampler.h"

#include <cmath>

namespace ond
{
StreamingResampler::StreamingResampler (double ratio, juce::int64 totalInput)
    : speedRatio (ratio)
{
    const auto length = (long long) std::floor ((double) totalInput / ratio);
    output.resize ((size_t) juce::jmax (length, 0LL));

    if (ratio >= 1.0 && ratio <= 64.0 && ratio == std::floor (ratio))
        wholeRatio = (int) ratio;
}

void StreamingResampler::pick (const float* input, int count)
{
    // Output k is input k * ratio - 2 (the interpolator's offset is 0 at every output, where
    // the Lagrange weights are exactly 1 for that sample and 0 for the others); before the
    // first sample and past the last it is zero, as the output already holds.
    const auto end = consumed + count;
    auto k = juce::jmax ((juce::int64) 0, (consumed + 2 + wholeRatio - 1) / wholeRatio);

    for (; k < (juce::int64) output.size() && k * wholeRatio - 2 < end; ++k)
        output[(size_t) k] = input[k * wholeRatio - 2 - consumed];

    consumed = end;
}

void StreamingResampler::produce (size_t outputs)
{
    outputs = juce::jmin (outputs, output.size() - produced);
    if (outputs == 0)
        return;

    const auto used = interpolator.process (speedRatio, pending.data(), output.data() + produced, (int) outputs);
    produced += outputs;
    pending.erase (pending.begin(), pending.begin() + used);
}

void StreamingResampler::push (const float* input, int count)
{
    if (wholeRatio > 0)
        return pick (input, count);

    pending.insert (pending.end(), input, input + count);

    // The interpolator's position starts below 1 + ratio, so n outputs take at most
    // 1 + n * ratio input samples; one more sample of margin covers rounding.
    const auto available = (double) pending.size() - 2.0;
    if (available >= speedRatio)
        produce ((size_t) std::floor (available / speedRatio));
}

std::vector<float> StreamingResampler::finish()
{
    if (wholeRatio > 0)
        return std::move (output);

    // Past the end of the input the interpolator is fed zeros, as in one call over the whole.
    const auto remaining = output.size() - produced;
    pending.resize (pending.size() + (size_t) std::ceil ((double) remaining * speedRatio) + 3, 0.0f);
    produce (remaining);
    return std::move (output);
}
} // namespace ond
