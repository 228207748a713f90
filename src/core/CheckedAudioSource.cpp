/*
 * Returns a fresh stream only after CheckedAudioFile::open accepts the file, dropping that reader
 * at once; the caller owns the raw stream. Related items are never offered.
 */
#include "CheckedAudioSource.h"

#include "CheckedAudioFile.h"

namespace ond
{
CheckedAudioSource::CheckedAudioSource (const juce::File& f) : file (f) {}

juce::InputStream* CheckedAudioSource::createInputStream()
{
    if (CheckedAudioFile::open (file) == nullptr)
        return nullptr;

    return file.createInputStream().release();
}

juce::InputStream* CheckedAudioSource::createInputStreamFor (const juce::String&)
{
    return nullptr;
}

juce::int64 CheckedAudioSource::hashCode() const
{
    return file.hashCode64();
}
} // namespace ond
