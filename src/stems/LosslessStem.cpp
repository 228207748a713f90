/*
 * Converts a downloaded integer WAV to FLAC at its own bit depth. The FLAC data is encoded in
 * memory and written beside the WAV. The FLAC is kept only if it reads back with the same sample
 * count, and the WAV is deleted only after that check. On any failure the WAV is returned
 * untouched, and a half-made FLAC does not stay behind once it has been written.
 */
#include "LosslessStem.h"

#include "core/CheckedAudioFile.h"
#include "core/WholeFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace ond
{
juce::File storeLosslessly (const juce::File& wav)
{
    const auto reader = CheckedAudioFile::open (wav);

    // The writer is asked for the reader's own bit depth, so only 16- and 24-bit integer sources
    // go on. Any other source returns the WAV as it is.
    if (reader == nullptr || reader->usesFloatingPointData
        || (reader->bitsPerSample != 16 && reader->bitsPerSample != 24))
        return wav;

    juce::MemoryBlock encoded;

    {
        // The inner block destroys the writer before `encoded` is used, which finishes the FLAC
        // data in memory.
        auto stream = std::make_unique<juce::MemoryOutputStream> (encoded, false);
        juce::FlacAudioFormat flac;
        std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (stream.get(), reader->sampleRate,
                                                                               reader->numChannels,
                                                                               (int) reader->bitsPerSample, {}, 0));
        if (writer == nullptr)
            return wav;

        // The stream is released only after a writer exists, because a failed createWriterFor
        // leaves the stream with the caller. The unique_ptr then still deletes it.
        stream.release(); // now owned by the writer

        // Both sides are integer formats: the samples are copied as integers, bit for bit.
        if (! writer->writeFromAudioReader (*reader, 0, -1))
            return wav;
    }

    const auto flacFile = wav.withFileExtension (".flac");

    if (! replaceFileWith (flacFile, encoded.getData(), encoded.getSize()))
        return wav;

    const auto check = CheckedAudioFile::open (flacFile);

    // A FLAC that cannot be reopened, or whose length differs from the WAV's, is removed so that
    // the WAV stays the only copy.
    if (check == nullptr || check->lengthInSamples != reader->lengthInSamples)
    {
        flacFile.deleteFile();
        return wav;
    }

    wav.deleteFile();
    return flacFile;
}
} // namespace ond
