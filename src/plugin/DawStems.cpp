#include "DawStems.h"

#include "core/CaughtJob.h"
#include "core/CheckedAudioFile.h"
#include "core/UserFolders.h"
#include "plugin/AlignedStemFiles.h"
#include "plugin/InstanceFiles.h"

#include <algorithm>

#include <cmath>
#include <limits>

namespace ond
{
namespace
{
constexpr auto maxSamples = (juce::int64) std::numeric_limits<int>::max();

/** `reader`'s samples at `hostRate`, as openStemForHost describes, written to `destination`
    as a 32-bit float WAV file. Reads and writes pieces of 64k samples: the input as the file
    followed by silence, so every interpolator call has all the input it takes, which makes
    the result the same as one call over the whole file.
*/
bool writeAtHostRate (juce::AudioFormatReader& reader, double hostRate, const juce::File& destination)
{
    const auto length = reader.lengthInSamples;
    const auto channels = juce::jmax (1, (int) reader.numChannels);
    const auto fileRate = reader.sampleRate;
    const auto resample = hostRate > 0.0 && fileRate > 0.0 && std::abs (fileRate - hostRate) > 1.0;
    const auto ratio = resample ? fileRate / hostRate : 1.0;
    const auto outLength = resample ? juce::jmax ((juce::int64) 1, (juce::int64) std::floor ((double) length * hostRate / fileRate)) : length;

    if (outLength > maxSamples)
        return false;

    std::unique_ptr<juce::FileOutputStream> stream (destination.createOutputStream());
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (stream == nullptr ? nullptr
        : wav.createWriterFor (stream.get(), resample ? hostRate : fileRate, (unsigned) channels, 32, {}, 0));

    if (writer == nullptr)
        return false;

    stream.release(); // now owned by the writer

    constexpr int piece = 1 << 16;
    juce::AudioBuffer<float> in (channels, piece), out (channels, piece);
    auto interpolators = std::make_unique<juce::LagrangeInterpolator[]> ((size_t) channels);
    juce::int64 readPos = 0, produced = 0;
    int held = 0;

    // Fills `in` after its `held` samples, from the file and past its end with silence.
    const auto topUp = [&]
    {
        const auto fromFile = (int) juce::jlimit ((juce::int64) 0, (juce::int64) (piece - held), length - readPos);

        if (fromFile > 0)
        {
            std::vector<float*> at;
            for (int ch = 0; ch < channels; ++ch)
                at.push_back (in.getWritePointer (ch, held));

            reader.read (at.data(), channels, readPos, fromFile);
        }

        for (int ch = 0; ch < channels; ++ch)
            juce::FloatVectorOperations::clear (in.getWritePointer (ch, held + fromFile), piece - held - fromFile);

        readPos += fromFile;
        held = piece;
    };

    const auto consume = [&] (int used)
    {
        for (int ch = 0; ch < channels; ++ch)
            std::memmove (in.getWritePointer (ch), in.getReadPointer (ch, used), (size_t) (held - used) * sizeof (float));

        held -= used;
    };

    topUp();

    // The interpolator answers its base latency (two source samples) late. It takes those
    // samples in first, at unit speed and into nothing, so that stem sample 0 lands on slot
    // sample 0 and the stem plays at the take's place in the host's timeline at any rate.
    constexpr auto latency = (int) juce::LagrangeInterpolator::getBaseLatency();

    if (resample)
    {
        const auto primed = (int) juce::jmin ((juce::int64) latency, length);
        float discarded[latency];

        for (int ch = 0; ch < channels; ++ch)
            interpolators[(size_t) ch].process (1.0, in.getReadPointer (ch), discarded, primed, held, 0);

        consume (primed);
    }

    while (produced < outLength)
    {
        topUp();

        // k outputs take at most k × ratio + 1 inputs.
        const auto count = (int) juce::jmin (outLength - produced, (juce::int64) juce::jmin (piece, (int) ((held - 2) / ratio) - 1));
        auto used = count;

        for (int ch = 0; ch < channels; ++ch)
        {
            if (resample)
                used = interpolators[(size_t) ch].process (ratio, in.getReadPointer (ch), out.getWritePointer (ch), count, held, 0);
            else
                juce::FloatVectorOperations::copy (out.getWritePointer (ch), in.getReadPointer (ch), count);
        }

        if (! writer->writeFromFloatArrays (out.getArrayOfReadPointers(), channels, count))
            return false;

        produced += count;
        consume (used);
    }

    return true;
}
} // namespace

std::shared_ptr<DawStemStream> openStemForHost (const juce::File& file, double hostRate, juce::String* whyNot)
{
    auto reader = CheckedAudioFile::open (file, whyNot);

    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->lengthInSamples > maxSamples)
        return nullptr;

    const auto sameRate = hostRate <= 0.0 || std::abs (reader->sampleRate - hostRate) <= 1.0;

    // A WAV file's samples are read in place at any position; other formats only seek close.
    if (sameRate && reader->getFormatName() == juce::WavAudioFormat().getFormatName())
        return std::make_shared<DawStemStream> (std::move (reader), juce::File());

    // In the user's cache folder, on disk: a temporary folder may be held in memory.
    const auto folder = cacheDir().getChildFile ("daw-stems");
    folder.createDirectory();
    const auto temporary = folder.getChildFile ("stem-" + juce::Uuid().toDashedString() + ".wav"); // one per stream, whatever runs beside

    if (! writeAtHostRate (*reader, hostRate, temporary))
    {
        temporary.deleteFile();
        return nullptr;
    }

    auto decoded = CheckedAudioFile::open (temporary, whyNot);

    if (decoded == nullptr)
    {
        temporary.deleteFile();
        return nullptr;
    }

    return std::make_shared<DawStemStream> (std::move (decoded), temporary);
}

namespace
{
/** The slot's stem positions of a block of `blockLength` at `at`: the first may lie before
    the stem and the range past its end. */
juce::int64 firstPosition (const DawStemSlot& slot, const DawHostPosition& at)
{
    return (juce::int64) std::llround ((at.seconds - slot.startSec) * at.sampleRate);
}

/** The block samples k with 0 <= first + k < length. */
juce::Range<juce::int64> playedPart (juce::int64 first, juce::int64 blockLength, juce::int64 length)
{
    const auto kBegin = juce::jmax ((juce::int64) 0, -first);
    const auto kEnd = juce::jmin (blockLength, length - first);
    return kBegin < kEnd ? juce::Range<juce::int64> (kBegin, kEnd) : juce::Range<juce::int64>();
}
} // namespace

void followDawStems (const std::vector<DawStemSlot>& slots, const DawHostPosition& at)
{
    for (auto& slot : slots)
    {
        if (slot.stream == nullptr)
            continue;

        const auto loopStart = at.loopStartSeconds.has_value()
                                 ? juce::jmax ((juce::int64) 0, (juce::int64) std::llround ((*at.loopStartSeconds - slot.startSec) * at.sampleRate))
                                 : (juce::int64) -1;
        slot.stream->follow (firstPosition (slot, at), loopStart);
    }
}

bool holdsDawStemBlock (const DawStemSlot& slot, const DawHostPosition& at, int blockLength)
{
    if (slot.stream == nullptr)
        return true;

    const auto first = firstPosition (slot, at);
    const auto part = playedPart (first, blockLength, slot.stream->length());
    return part.isEmpty() || slot.stream->holds (first + part.getStart(), (int) part.getLength());
}

void mixDawStems (const std::vector<DawStemSlot>& slots, juce::AudioBuffer<float>& buffer, const DawHostPosition& at)
{
    for (auto& slot : slots)
    {
        if (slot.stream == nullptr)
            continue;

        const auto first = firstPosition (slot, at);
        const auto part = playedPart (first, buffer.getNumSamples(), slot.stream->length());

        if (! part.isEmpty())
            slot.stream->addTo (buffer, (int) part.getStart(), first + part.getStart(), (int) part.getLength());
    }
}

std::optional<double> hostLoopStartSeconds (const juce::AudioPlayHead::PositionInfo& position)
{
    const auto seconds = position.getTimeInSeconds();
    const auto ppq = position.getPpqPosition();
    const auto loop = position.getLoopPoints();
    const auto bpm = position.getBpm();

    if (! position.getIsLooping() || ! seconds || ! ppq || ! loop || ! bpm || *bpm <= 0.0)
        return std::nullopt;

    return *seconds + (loop->ppqStart - *ppq) * 60.0 / *bpm;
}
} // namespace ond
