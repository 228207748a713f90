#include "ChromaFeatures.h"

#include "StreamingResampler.h"
#include "core/CheckedAudioFile.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace ond
{
namespace
{
constexpr double minPitchHz = 55.0;
constexpr double maxPitchHz = 2000.0;

/** The file mixed down to one channel and brought to the analysis rate; nothing when it
    cannot be read. Decoded block by block: the same samples as one whole-file read, without
    holding the file at its own rate in memory. */
std::optional<std::vector<float>> readAnalysisSignal (const juce::File& file)
{
    const auto reader = CheckedAudioFile::open (file);

    if (reader == nullptr || reader->sampleRate <= 0.0 || reader->lengthInSamples <= 0
        || reader->lengthInSamples > std::numeric_limits<int>::max())
        return std::nullopt;

    const auto length = (int) reader->lengthInSamples;
    const auto channels = juce::jmax ((int) reader->numChannels, 1);
    const auto scale = 1.0f / (float) channels;

    std::optional<StreamingResampler> resampler;
    std::vector<float> signal;
    if (std::abs (reader->sampleRate - chroma::sampleRate) > 1.0)
        resampler.emplace (reader->sampleRate / chroma::sampleRate, length);
    else
        signal.reserve ((size_t) length);

    constexpr int blockSize = 1 << 16;
    juce::AudioBuffer<float> block (channels, blockSize);
    std::vector<float> mono ((size_t) blockSize);

    for (int offset = 0; offset < length; offset += blockSize)
    {
        const auto count = juce::jmin (blockSize, length - offset);
        reader->read (&block, 0, count, offset, true, true);

        juce::FloatVectorOperations::copy (mono.data(), block.getReadPointer (0), count);
        for (int ch = 1; ch < channels; ++ch)
            juce::FloatVectorOperations::add (mono.data(), block.getReadPointer (ch), count);
        juce::FloatVectorOperations::multiply (mono.data(), scale, count);

        if (resampler)
            resampler->push (mono.data(), count);
        else
            signal.insert (signal.end(), mono.begin(), mono.begin() + count);
    }

    if (resampler)
        return resampler->finish();

    return signal;
}

/** Pitch class (0 = C) of each FFT bin from 0 to frameSize / 2, or -1 for bins outside 55..2000 Hz
    (with these constants bins 11 to 371 have one). */
std::vector<int> buildBinTable()
{
    std::vector<int> table ((size_t) chroma::frameSize / 2 + 1, -1);

    for (int k = 1; k <= chroma::frameSize / 2; ++k)
    {
        const auto f = k * chroma::sampleRate / chroma::frameSize;

        if (f < minPitchHz || f > maxPitchHz)
            continue;

        const auto midi = std::lround (12.0 * std::log2 (f / 440.0) + 69.0);
        table[(size_t) k] = (int) (((midi % 12) + 12) % 12);
    }

    return table;
}

/** Root-mean-square level of the raw samples of every frame. Each frame's energy is summed
    in sequence in double; four frames run side by side so their additions overlap. */
std::vector<float> frameLevels (const std::vector<float>& signal)
{
    constexpr int lanes = 4;
    const auto frames = (int) ((signal.size() - chroma::frameSize) / chroma::hopSize) + 1;
    std::vector<float> levels ((size_t) frames);

    const auto level = [] (double energy) { return (float) std::sqrt (energy / chroma::frameSize); };
    int f = 0;

    for (; f + lanes <= frames; f += lanes)
    {
        const auto* x = signal.data() + (size_t) f * chroma::hopSize;
        double energy[lanes] {};

        for (int i = 0; i < chroma::frameSize; ++i)
            for (int g = 0; g < lanes; ++g)
                energy[g] += (double) x[g * chroma::hopSize + i] * (double) x[g * chroma::hopSize + i];

        for (int g = 0; g < lanes; ++g)
            levels[(size_t) (f + g)] = level (energy[g]);
    }

    for (; f < frames; ++f)
    {
        const auto* x = signal.data() + (size_t) f * chroma::hopSize;
        double energy = 0.0;

        for (int i = 0; i < chroma::frameSize; ++i)
            energy += (double) x[i] * (double) x[i];

        levels[(size_t) f] = level (energy);
    }

    return levels;
}

/** hypot (re, im) for floats: in double the sum of squares neither overflows nor loses
    precision, so one rounding of its root gives the correctly rounded result. */
float magnitude (float re, float im)
{
    return (float) std::sqrt ((double) re * re + (double) im * im);
}

std::vector<float> buildHannWindow()
{
    std::vector<float> window ((size_t) chroma::frameSize);

    for (int i = 0; i < chroma::frameSize; ++i)
        window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / (chroma::frameSize - 1)));

    return window;
}
} // namespace

ChromaFeatures computeChroma (const juce::File& file)
{
    ChromaFeatures features;
    const auto analysisSignal = readAnalysisSignal (file);

    if (! analysisSignal)
        return features;

    const auto& signal = *analysisSignal;
    features.hopSeconds = chroma::hopSeconds;

    if ((int) signal.size() < chroma::frameSize)
        return features;

    const auto binTable = buildBinTable();
    const auto firstBin = (int) (std::find_if (binTable.begin(), binTable.end(), [] (int p) { return p >= 0; }) - binTable.begin());
    const auto lastBin = (int) (binTable.rend() - std::find_if (binTable.rbegin(), binTable.rend(), [] (int p) { return p >= 0; })) - 1;
    const auto window = buildHannWindow();
    juce::dsp::FFT fft (chroma::fftOrder);
    std::vector<float> work ((size_t) chroma::frameSize * 2);
    std::vector<float> magnitudes (binTable.size());

    features.rms = frameLevels (signal);

    for (size_t s = 0; s + chroma::frameSize <= signal.size(); s += chroma::hopSize)
    {
        const auto* x = signal.data() + s;

        // The first half is overwritten by the windowed frame; the rest must be zero.
        std::fill (work.begin() + chroma::frameSize, work.end(), 0.0f);
        for (int i = 0; i < chroma::frameSize; ++i)
            work[(size_t) i] = x[i] * window[(size_t) i];

        fft.performRealOnlyForwardTransform (work.data(), false);

        // Only bins with a pitch class are read, so only their magnitudes are taken.
        for (int k = firstBin; k <= lastBin; ++k)
            magnitudes[(size_t) k] = magnitude (work[(size_t) (2 * k)], work[(size_t) (2 * k + 1)]);

        std::array<float, 12> vector {};
        for (int k = firstBin; k <= lastBin; ++k)
        {
            const auto pitchClass = binTable[(size_t) k];
            if (pitchClass >= 0)
                vector[(size_t) pitchClass] += magnitudes[(size_t) k];
        }

        double normSquared = 0.0;
        for (auto v : vector)
            normSquared += (double) v * (double) v;

        const auto norm = std::sqrt (normSquared);
        if (norm > 1e-6)
            for (auto& v : vector)
                v = (float) (v / norm);

        features.frames.push_back (vector);
    }

    return features;
}
} // namespace ond
