/*
 * open refuses a file in stages before any audio is read. The file must be a regular file, its
 * stream must open, and a WAV header must pass wavHeaderProblem. JUCE's basic formats must then
 * produce a reader, and readerProblem must accept what that reader declares. Every refusal goes
 * through one lambda that builds the reason shown to the user.
 */
#include "CheckedAudioFile.h"

#include "AudioFileLimits.h"
#include "WavHeaderCheck.h"

#include <sys/stat.h>

namespace ond
{
namespace
{
/** Devices and pipes never end: a reader looking for its format's marker in one reads for ever. */
bool isRegularFile (const juce::File& file)
{
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file passes.
    return stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

/** Formats whose data is plain frames, so the file size bounds the length. */
bool storesPlainFrames (const juce::AudioFormatReader& reader)
{
    return reader.getFormatName() == "WAV file" || reader.getFormatName() == "AIFF file";
}
} // namespace

std::unique_ptr<juce::AudioFormatReader> CheckedAudioFile::open (const juce::File& file, juce::String* whyNot)
{
    const auto refuse = [&file, whyNot] (const juce::String& reason) -> std::unique_ptr<juce::AudioFormatReader>
    {
        if (whyNot != nullptr)
            *whyNot = "Can't use " + file.getFileName() + ": " + reason;

        return nullptr;
    };

    if (! isRegularFile (file))
        return refuse ("it is not a file");

    const auto stream = file.createInputStream();

    if (stream == nullptr)
        return refuse ("it cannot be opened");

    // The stream's length, kept for readerProblem's bound on plain-frame formats.
    const auto fileBytes = stream->getTotalLength();

    if (const auto problem = wavHeaderProblem (*stream); problem.isNotEmpty())
        return refuse (problem);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // The reader opens the file again itself; the stream above served only the header check and
    // the size.
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        return refuse ("it is not audio the plug-in can read");

    if (const auto problem = readerProblem (*reader, fileBytes); problem.isNotEmpty())
        return refuse (problem);

    return reader;
}

juce::String CheckedAudioFile::readerProblem (const juce::AudioFormatReader& reader, juce::int64 fileBytes)
{
    const auto channels = (int) reader.numChannels;
    const auto bits = (int) reader.bitsPerSample;
    const auto rate = reader.sampleRate;
    const auto frames = reader.lengthInSamples;

    if (channels < 1 || channels > audiolimits::maxChannels)
        return "it has " + juce::String (channels) + " channels (at most " + juce::String (audiolimits::maxChannels) + ")";

    // Float data is tied to 32 bits only for WAV and AIFF; other formats pass with any of the four
    // widths.
    if ((bits != 8 && bits != 16 && bits != 24 && bits != 32) || (reader.usesFloatingPointData && bits != 32 && storesPlainFrames (reader)))
        return "it uses an unknown sample format (" + juce::String (bits) + " bits)";

    // Written as a negated range test so that a NaN rate fails too.
    if (! (rate >= audiolimits::minRate && rate <= audiolimits::maxRate))
        return "its sample rate of " + juce::String ((juce::int64) rate) + " Hz is out of range";

    if (frames < 0 || (double) frames > audiolimits::maxSeconds * rate)
        return "its length is out of range";

    // For example, 2 channels of 24 bits take 6 bytes per frame, so a 6,000,000-byte file allows
    // at most 1,000,000 frames; header bytes only loosen the bound.
    if (storesPlainFrames (reader) && frames > fileBytes / (channels * bits / 8))
        return "it claims more audio than the file holds";

    return {};
}
} // namespace ond
