/*
 * Sets up the stretch's hop sizes from the sample rate and factor, then process walks the input
 * frame by frame. Each frame's nominal input position advances by the analysis hop, and
 * SimilaritySearch shifts it to best continue the previous frame. The Hann-windowed frame is then
 * added into the output, one synthesis hop further each time.
 */
#include "WsolaStretch.h"

#include "SimilaritySearch.h"

#include <cmath>
#include <vector>

namespace ond
{
// At 48 kHz: Hs = 864, L = 1728 and T = 384; a factor of 1.5 gives Ha = 576. The 64-sample and
// 1-sample floors and the 0.01 factor floor keep every hop positive.
WsolaStretch::WsolaStretch (double sampleRate, double factorToUse)
    : synthesisHop ((int) juce::jmax (std::llround (0.018 * sampleRate), 64LL)),
      windowLength (2 * synthesisHop),
      tolerance ((int) juce::jmax (std::llround (0.008 * sampleRate), 1LL)),
      analysisHop (synthesisHop / juce::jmax (factorToUse, 0.01)),
      factor (factorToUse)
{
}

long long WsolaStretch::capacity (int inputLength) const
{
    // process never writes a frame past this length, because its loop stops before a frame would
    // reach it.
    return std::llround (inputLength * factor) + 2LL * synthesisHop + 4;
}

int WsolaStretch::process (const juce::AudioBuffer<float>& input, int inputLength,
                           juce::AudioBuffer<float>& output, int outputOffset) const
{
    const auto n = (long long) inputLength;
    const auto hs = (long long) synthesisHop;
    const auto l = (long long) windowLength;
    const auto k = capacity (inputLength);

    // Periodic Hann: two copies at half-window spacing sum to one.
    std::vector<float> window ((size_t) windowLength);
    for (int j = 0; j < windowLength; ++j)
        window[(size_t) j] = (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * j / windowLength));

    SimilaritySearch search (synthesisHop, tolerance);
    const auto* first = input.getReadPointer (0);
    const auto channels = input.getNumChannels();

    long long frame = 0, q = 0, r = 0;

    while (q + l < k)
    {
        const auto a = std::llround ((double) frame * analysisHop);
        // Stop once the nominal frame would run past the end of the input.
        if (n < l + a)
            break;

        long long delta = 0;
        // r is where the previous frame's natural continuation starts; the search runs only while
        // a full hop from r lies inside the input, otherwise the nominal position is used as it
        // is.
        if (r + hs < n)
            delta = search.bestOffset (first, inputLength, (int) r, (int) a);

        // A negative offset near the start of the input is clamped to sample 0.
        const auto p = juce::jmax (a + delta, 0LL);
        if (n < l + p)
            break;

        for (int ch = 0; ch < channels; ++ch)
            juce::FloatVectorOperations::addWithMultiply (output.getWritePointer (ch, outputOffset + (int) q),
                                                          input.getReadPointer (ch, (int) p),
                                                          window.data(), windowLength);

        r = p + hs;
        q += hs;
        ++frame;
    }

    // q is where the next, unwritten frame would start: its last hop is the silent tail.
    return (int) juce::jmax (juce::jmin (q + l, k), 1LL);
}
} // namespace ond
