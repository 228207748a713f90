/*
 * Each loaded file gets a reader source wrapped in a transport that reads ahead on the shared
 * thread, and every transport is one input of a single mixer. prepare and release bracket
 * playback: release detaches the readers but keeps the tracks, and prepare reattaches any track
 * whose transport reports zero length. clearStems and the destructor first stop the tracks, then
 * remove the mixer's inputs, then detach the sources.
 */
#include "StemPlayer.h"

#include "core/CheckedAudioFile.h"

namespace ond
{
namespace
{
// Samples buffered ahead of the play position by the read-ahead thread.
constexpr int readAheadSamples = 32768;
} // namespace

StemPlayer::StemPlayer() = default;

StemPlayer::~StemPlayer()
{
    clearStems();
    mixer.releaseResources();
}

void StemPlayer::loadStem (const juce::String& name, const juce::File& file)
{
    auto reader = CheckedAudioFile::open (file);

    if (reader == nullptr)
        return;

    auto track = std::make_unique<StemTrack>();
    track->name = name;
    track->path = file.getFullPathName();

    const auto fileRate = reader->sampleRate;
    // Passing true hands ownership of the reader to the reader source.
    track->readerSource = std::make_unique<juce::AudioFormatReaderSource> (reader.release(), true);
    // Giving the file's own rate lets the transport resample it to the device rate.
    track->transport.setSource (track->readerSource.get(), readAheadSamples, &readAheadThread.get(), fileRate);

    // A track loaded after prepare is prepared here with the stored settings; one loaded earlier
    // waits for the mixer's prepareToPlay.
    if (prepared)
        track->transport.prepareToPlay (blockSize, sampleRate);

    // Passing false keeps ownership with the track, which holds its own transport.
    mixer.addInputSource (&track->transport, false);
    tracks.push_back (std::move (track));
}

void StemPlayer::clearStems()
{
    for (auto& t : tracks)
        t->transport.stop();

    // Inputs leave the mixer, under its lock, before their sources are detached, so the audio
    // thread no longer pulls them.
    mixer.removeAllInputs();

    for (auto& t : tracks)
        t->transport.setSource (nullptr);

    tracks.clear();
}

void StemPlayer::play()
{
    for (auto& t : tracks)
        if (t->enabled)
            t->transport.start();
}

void StemPlayer::stop()
{
    for (auto& t : tracks)
        t->transport.stop();
}

bool StemPlayer::isPlaying() const
{
    for (auto& t : tracks)
        if (t->transport.isPlaying())
            return true;

    return false;
}

void StemPlayer::setPositionAll (double seconds)
{
    for (auto& t : tracks)
        if (t->readerSource != nullptr && t->readerSource->getAudioFormatReader()->sampleRate > 0)
            t->transport.setPosition (seconds);
}

double StemPlayer::lengthSeconds() const
{
    double longest = 0.0;

    for (auto& t : tracks)
    {
        auto* reader = t->readerSource != nullptr ? t->readerSource->getAudioFormatReader() : nullptr;

        if (reader != nullptr && reader->sampleRate > 0)
            longest = juce::jmax (longest, (double) reader->lengthInSamples / reader->sampleRate);
    }

    return longest;
}

void StemPlayer::prepare (double newSampleRate, int newBlockSize)
{
    sampleRate = newSampleRate;
    // A block size of 0 or 1 becomes 1; 2 and above are kept.
    blockSize = newBlockSize < 2 ? 1 : newBlockSize;
    prepared = true;

    // release() detached the readers; a host that re-prepares (new sample rate or block
    // size) must find the loaded tracks playable again.
    for (auto& t : tracks)
        if (t->readerSource != nullptr && t->transport.getTotalLength() == 0)
            t->transport.setSource (t->readerSource.get(), readAheadSamples, &readAheadThread.get(),
                                    t->readerSource->getAudioFormatReader()->sampleRate);

    mixer.prepareToPlay (blockSize, sampleRate);
}

void StemPlayer::release()
{
    for (auto& t : tracks)
        t->transport.stop();

    mixer.releaseResources();

    for (auto& t : tracks)
        t->transport.setSource (nullptr);
}
} // namespace ond
