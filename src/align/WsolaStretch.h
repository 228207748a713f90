#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace ond
{
/** Waveform-similarity overlap-add time stretch: output about `factor` times as long as the
    input, at the same pitch.

    Frames of two synthesis hops (18 ms each) are taken near their nominal input position,
    moved by up to 8 ms to the offset that best continues the previous frame (judged on the
    first channel), and overlap-added under a periodic Hann window. Any thread.
*/
class WsolaStretch
{
public:
    /** factor must already lie in 0.5..2.0. */
    WsolaStretch (double sampleRate, double factor);

    /** Output samples to reserve for `inputLength` input samples. */
    long long capacity (int inputLength) const;

    /** Stretches the first `inputLength` samples of `input` into `output` from `outputOffset`
        on; `output` must hold outputOffset + capacity (inputLength) cleared samples and at
        least as many channels as `input`. Returns the number of stretched samples kept. */
    int process (const juce::AudioBuffer<float>& input, int inputLength,
                 juce::AudioBuffer<float>& output, int outputOffset) const;

    int synthesisHop;   ///< Hs, samples
    int windowLength;   ///< L = 2 Hs
    int tolerance;      ///< T, samples either side of the nominal position
    double analysisHop; ///< Ha = Hs / factor
    double factor;
};
} // namespace ond
