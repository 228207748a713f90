/*
 * Renders synthetic stereo test takes one sample at a time from closed-form functions of time, and
 * writes them to disk. render evaluates band and/or voice at each sample time t = i / rate, sums
 * them, and puts the same value in both channels. write renders the take, picks Ogg Vorbis or WAV
 * from the file extension and passes the whole buffer to a JUCE writer. Nothing is random, so the
 * same content and length always give identical samples.
 */
#include "SynthTakes.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace ondtest
{
namespace
{
constexpr double kRate = SynthTakes::rate;
constexpr double kTwoPi = juce::MathConstants<double>::twoPi;

// Equal temperament with note 69 at 440 Hz, so note 57 gives 220 Hz and each step of 12 doubles or
// halves the frequency.
double midiHz (double note) { return 440.0 * std::pow (2.0, (note - 69.0) / 12.0); }

/** Chord tones and bass of bar `bar` (C, Am, F, Dm). */
struct Chord { int root; int third; int fifth; };
// MIDI notes of root, third and fifth; band takes one entry per two seconds and wraps after the
// fourth.
constexpr Chord kProgression[] = { { 48, 52, 55 }, { 45, 48, 52 }, { 41, 45, 48 }, { 50, 53, 57 } };

/** A soft tone: the first three harmonics of `hz`. */
double tone (double hz, double t)
{
    return std::sin (kTwoPi * hz * t) + 0.4 * std::sin (kTwoPi * 2 * hz * t) + 0.15 * std::sin (kTwoPi * 3 * hz * t);
}

double band (double t)
{
    // The bar index is t / 2 modulo 4, so t = 5.3 s selects index 2 and t = 8.0 s wraps back to
    // index 0.
    const auto& chord = kProgression[(int) (t / 2.0) % 4];
    const auto intoChord = std::fmod (t, 2.0);
    // Linear 50 ms ramps up at the start and down at the end of each 2 s chord, so the level is
    // zero at every chord change; at intoChord = 0.025 the gain is 0.5.
    const auto swell = juce::jmin (1.0, intoChord / 0.05) * juce::jmin (1.0, (2.0 - intoChord) / 0.05);
    // Pads sound an octave above the chord tones and the bass two octaves below the root.
    const auto pads = tone (midiHz (chord.root + 12), t) + tone (midiHz (chord.third + 12), t) + tone (midiHz (chord.fifth + 12), t);
    const auto bass = std::sin (kTwoPi * midiHz (chord.root - 12) * t);
    return swell * (0.05 * pads + 0.35 * bass);
}

/** A sung "ah": harmonics of the melody note weighted by formants near 800 and 1200 Hz,
    one syllable per 200 ms. */
double voice (double t)
{
    constexpr int kMelody[] = { 67, 69, 71, 72, 71, 69, 67, 64 };
    const auto syllable = (int) (t / 0.2);
    const auto f0 = midiHz (kMelody[syllable % 8]);
    // Position inside the current 200 ms syllable, from 0 up to just under 1.
    const auto phase = std::fmod (t, 0.2) / 0.2;
    // Squared sine of the phase: zero at each syllable boundary and 1 halfway through.
    const auto gate = std::pow (std::sin (juce::MathConstants<double>::pi * phase), 2.0);
    double sum = 0.0;

    // Adds harmonics while they stay below 4 kHz; for note 67 (about 392 Hz) that is 10 harmonics.
    for (int h = 1; f0 * h < 4000.0; ++h)
    {
        const auto f = f0 * h;
        const auto formants = std::exp (-std::pow ((f - 800.0) / 200.0, 2.0)) + 0.6 * std::exp (-std::pow ((f - 1200.0) / 250.0, 2.0));
        sum += formants * std::sin (kTwoPi * f * t);
    }

    return 0.3 * gate * sum;
}
} // namespace

juce::AudioBuffer<float> SynthTakes::render (Content content, double seconds)
{
    // Sample count is rounded, so 1.5 s gives 66150 samples.
    const auto samples = (int) std::llround (seconds * kRate);
    juce::AudioBuffer<float> audio (2, samples);

    for (int i = 0; i < samples; ++i)
    {
        const auto t = i / kRate;
        double s = 0.0;

        // voiceAndBand passes both tests below and gets the sum of both parts.
        if (content != Content::voice)
            s += band (t);

        if (content != Content::band)
            s += voice (t);

        // No limiting is applied; the summed value is cast to float as it is.
        audio.setSample (0, i, (float) s);
        audio.setSample (1, i, (float) s);
    }

    return audio;
}

juce::File SynthTakes::write (const juce::File& file, Content content, double seconds)
{
    const auto audio = render (content, seconds);
    const auto samples = audio.getNumSamples();
    file.getParentDirectory().createDirectory();
    // The old file is removed first so the new stream does not write onto its previous contents.
    file.deleteFile();
    std::unique_ptr<juce::AudioFormat> format;

    if (file.hasFileExtension ("ogg"))
        format = std::make_unique<juce::OggVorbisAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();

    auto out = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (out.get(), kRate, 2, 16, {}, file.hasFileExtension ("ogg") ? 5 : 0));
    jassert (writer != nullptr);
    // The writer takes ownership of the stream once created, so the unique_ptr must let go of it.
    out.release();
    writer->writeFromAudioSampleBuffer (audio, 0, samples);
    return file;
}
} // namespace ondtest
