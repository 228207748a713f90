/*
 * Builds, edits, writes and reads audio for the alignment tests: chordSequence synthesizes chords
 * from MIDI roots that randomRoots picks, withSilenceInFront and slice shift or cut buffers,
 * writeWav and readAudio move buffers through WAV files, and freshFolder empties a folder for each
 * test.
 */
#include "AlignFixtures.h"

#include <cmath>

namespace ondtest
{
juce::AudioBuffer<float> chordSequence (double sampleRate, const std::vector<int>& roots, double chordSeconds,
                                        int numChannels)
{
    // Left fractional so chord boundaries need not fall on whole samples: 0.75 s at 22050 Hz is
    // 16537.5 samples, and 4 roots give 66150 samples in all.
    const auto chordSamples = chordSeconds * sampleRate;
    const auto total = (int) std::llround (chordSamples * (double) roots.size());
    juce::AudioBuffer<float> audio (numChannels, total);

    for (int i = 0; i < total; ++i)
    {
        // jmin keeps the index inside roots even if rounding total up pushes the last sample past
        // the final boundary.
        const auto chord = juce::jmin ((size_t) (i / chordSamples), roots.size() - 1);
        const auto t = (i - (double) chord * chordSamples) / sampleRate;
        double v = 0.0;

        for (const auto interval : { 0, 4, 7 })
        {
            // MIDI note to frequency with note 69 at 440 Hz; harmonics 1 to 3 are summed at 1/h
            // amplitude.
            const auto f = 440.0 * std::pow (2.0, (roots[chord] + interval - 69) / 12.0);
            for (int h = 1; h <= 3; ++h)
                v += std::sin (juce::MathConstants<double>::twoPi * f * h * t) / h;
        }

        // The envelope falls from 1.0 at each chord start toward 0.6; nine partials summing to at
        // most 5.5, times 0.08, keep peaks under 0.45.
        const auto sample = (float) (0.08 * v * (0.6 + 0.4 * std::exp (-3.0 * t)));
        for (int ch = 0; ch < numChannels; ++ch)
            audio.setSample (ch, i, sample);
    }

    return audio;
}

std::vector<int> randomRoots (int count, juce::int64 seed)
{
    static const int scale[] = { 48, 50, 52, 53, 55, 57, 59 };
    juce::Random random (seed);
    std::vector<int> roots;

    // A root equal to the previous one is redrawn, so there may be more draws than count; a count
    // of 0 or less gives an empty list.
    while ((int) roots.size() < count)
    {
        const auto root = scale[random.nextInt (7)];
        if (roots.empty() || roots.back() != root)
            roots.push_back (root);
    }

    return roots;
}

juce::AudioBuffer<float> withSilenceInFront (const juce::AudioBuffer<float>& audio, int samples)
{
    juce::AudioBuffer<float> out (audio.getNumChannels(), samples + audio.getNumSamples());
    // The constructor leaves samples undefined, so the leading silence must be cleared.
    out.clear();
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        out.copyFrom (ch, samples, audio, ch, 0, audio.getNumSamples());
    return out;
}

juce::AudioBuffer<float> slice (const juce::AudioBuffer<float>& audio, int start, int length)
{
    juce::AudioBuffer<float> out (audio.getNumChannels(), length);
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        out.copyFrom (ch, 0, audio, ch, start, length);
    return out;
}

juce::File writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bitsPerSample)
{
    // FileOutputStream appends to an existing file, so the old file is removed first.
    file.deleteFile();
    file.getParentDirectory().createDirectory();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (
        new juce::FileOutputStream (file), sampleRate, (unsigned) audio.getNumChannels(), bitsPerSample, {}, 0));
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    return file;
}

juce::AudioBuffer<float> readAudio (const juce::File& file, double* sampleRate, int* bitsPerSample)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        return {};

    if (sampleRate != nullptr)
        *sampleRate = reader->sampleRate;
    if (bitsPerSample != nullptr)
        *bitsPerSample = (int) reader->bitsPerSample;

    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

juce::File freshFolder (const juce::String& name)
{
    auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("align-tests").getChildFile (name);
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}
} // namespace ondtest
