#include "StreamingResampler.h"

#include <cmath>
#include <limits>

namespace ond
{
StreamingResampler::StreamingResampler (double ratio, juce::int64 totalInput)
    : speedRatio (ratio)
{
    const auto length = (long long) std::floor ((double) totalInput / ratio);
    output.resize ((size_t) juce::jmax (length, 0LL));
}

StreamingResampler::Step StreamingResampler::plan (size_t available) const
{
    // The interpolator's own steps: before each output it takes one input sample while its
    // position is at least 1, then moves the position on by the ratio.
    Step step;
    step.position = position;

    while (produced + (size_t) step.outputs < output.size())
    {
        auto next = step.position;
        auto need = step.consumed;
        while (next >= 1.0)
        {
            ++need;
            next -= 1.0;
        }

        if (need > available)
            break;

        step.consumed = need;
        step.position = next + speedRatio;
        ++step.outputs;
    }

    return step;
}

void StreamingResampler::produce (const Step& step)
{
    if (step.outputs > 0)
        interpolator.process (speedRatio, pending.data(), output.data() + produced, step.outputs);

    produced += (size_t) step.outputs;
    position = step.position;
    pending.erase (pending.begin(), pending.begin() + (std::ptrdiff_t) step.consumed);
}

void StreamingResampler::push (const float* input, int count)
{
    pending.insert (pending.end(), input, input + count);
    produce (plan (pending.size()));
}

std::vector<float> StreamingResampler::finish()
{
    // Past the end of the input the interpolator is fed zeros.
    const auto step = plan (std::numeric_limits<size_t>::max());
    if (step.consumed > pending.size())
        pending.resize (step.consumed, 0.0f);

    produce (step);
    return std::move (output);
}
} // namespace ond
