/*
 * Turns down the voice band of each channel in place. A copy of the channel goes through two
 * high-pass sections at 250 Hz and two low-pass sections at 3.5 kHz, and 0.875 of that band is
 * subtracted from the original. Filters are made fresh for each channel, so no filter state
 * carries from one channel to the next.
 */
#include "VocalRemover.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace ond::service::VocalRemover
{
void process (juce::AudioBuffer<float>& audio, double sampleRate)
{
    constexpr float kKeep = 0.125f; // -18 dB of the voice band stays

    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        juce::IIRFilter highPass, lowPass, highPass2, lowPass2;
        highPass.setCoefficients (juce::IIRCoefficients::makeHighPass (sampleRate, 250.0));
        highPass2.setCoefficients (juce::IIRCoefficients::makeHighPass (sampleRate, 250.0));
        lowPass.setCoefficients (juce::IIRCoefficients::makeLowPass (sampleRate, 3500.0));
        lowPass2.setCoefficients (juce::IIRCoefficients::makeLowPass (sampleRate, 3500.0));

        // The band is filtered in a separate one-channel buffer so the unfiltered channel is still
        // there for the subtraction.
        juce::AudioBuffer<float> band (1, audio.getNumSamples());
        band.copyFrom (0, 0, audio, ch, 0, audio.getNumSamples());
        auto* b = band.getWritePointer (0);
        highPass.processSamples (b, band.getNumSamples());
        highPass2.processSamples (b, band.getNumSamples());
        lowPass.processSamples (b, band.getNumSamples());
        lowPass2.processSamples (b, band.getNumSamples());

        // Subtracting 1 − 0.125 of the filtered band leaves 0.125 of it in the channel.
        audio.addFrom (ch, 0, band, 0, 0, audio.getNumSamples(), -(1.0f - kKeep));
    }
}
} // namespace ond::service::VocalRemover
