/*
 * Builds the vocal probe by reading five equally spaced excerpts of the recording into one buffer,
 * back to back, and writing that buffer as 16-bit WAV.
 */
#include "VocalProbe.h"

#include "align/RenderOutput.h"
#include "core/CheckedAudioFile.h"

namespace ond::VocalProbe
{
namespace
{
constexpr int kExcerpts = 5;
constexpr double kLongestExcerptSeconds = 3.0;
constexpr juce::int64 kSmallestProbeBytes = 1000;
} // namespace

bool write (const juce::File& recording, const juce::File& probe)
{
    const auto reader = CheckedAudioFile::open (recording);

    if (reader == nullptr || reader->sampleRate <= 0 || reader->lengthInSamples < 1)
        return false;

    const auto length = reader->lengthInSamples;
    const auto rate = reader->sampleRate;
    const auto seconds = (double) length / rate;
    // A 60 s take at 48 kHz gives excerpts of 144000 samples (3 s), and a 5 s take gives 48000; a
    // take of one or two samples rounds to 0 and is refused.
    const auto excerpt = (int) std::llround (juce::jmin (seconds / kExcerpts, kLongestExcerptSeconds) * rate);

    if (excerpt < 1)
        return false;

    const auto channels = juce::jmax (1, (int) reader->numChannels);
    juce::AudioBuffer<float> audio (channels, excerpt * kExcerpts);

    for (int k = 0; k < kExcerpts; ++k)
    {
        auto start = (juce::int64) std::llround (k * (seconds / kExcerpts) * rate);

        // Rounding may push the last excerpt past the end, so it is moved back to end on the
        // take's last sample.
        if (start + excerpt > length)
            start = juce::jmax<juce::int64> (length - excerpt, 0);

        reader->read (&audio, k * excerpt, excerpt, start, true, true);
    }

    // A probe the disk could not hold whole is no probe: the check would hear half a take.
    return renderoutput::writePcm16Wav (audio, rate, probe) && probe.getSize() > kSmallestProbeBytes;
}
} // namespace ond::VocalProbe
