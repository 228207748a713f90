#include "StreamingResampler.h"

#include <cmath>

namespace ond
{
StreamingResampler::StreamingResampler (double ratio, juce::int64 totalInput)
    : speedRatio (ratio)
{
    const auto length = (long long) std::floor ((double) totalInput / ratio);
    output.resize ((size_t) juce::jmax (length, 0LL));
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
    pending.insert (pending.end(), input, input + count);

    // The interpolator's position starts below 1 + ratio, so n outputs take at most
    // 1 + n * ratio input samples; one more sample of margin covers rounding.
    const auto available = (double) pending.size() - 2.0;
    if (available >= speedRatio)
        produce ((size_t) std::floor (available / speedRatio));
}

std::vector<float> StreamingResampler::finish()
{
    // Past the end of the input the interpolator is fed zeros, as in one call over the whole.
    const auto remaining = output.size() - produced;
    pending.resize (pending.size() + (size_t) std::ceil ((double) remaining * speedRatio) + 3, 0.0f);
    produce (remaining);
    return std::move (output);
}
} // namespace ond
