#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace ondtest
{
/** Takes with real musical content, made in the test: a band (a I–vi–IV–ii chord progression
    with a bass line on the roots, two seconds a chord) and a sung line (a vowel with formants
    on a melody, one syllable every 200 ms). Written as WAV, or Ogg Vorbis when the file's
    extension is ".ogg", in stereo at 44.1 kHz.
*/
struct SynthTakes
{
    enum class Content { band, voice, voiceAndBand };

    static constexpr double rate = 44100.0;

    /** The take's audio at `rate`. */
    static juce::AudioBuffer<float> render (Content content, double seconds);

    static juce::File write (const juce::File& file, Content content, double seconds);
};
} // namespace ondtest
