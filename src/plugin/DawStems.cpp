#include "DawStems.h"

#include "core/CaughtJob.h"
#include "core/CheckedAudioFile.h"
#include "plugin/AlignedStemFiles.h"
#include "plugin/InstanceFiles.h"
#include "plugin/PluginProcessor.h"

#include <algorithm>

#include <cmath>
#include <limits>

namespace ond
{
std::optional<juce::AudioBuffer<float>> decodeStemForHost (const juce::File& file, double hostRate, juce::String* whyNot)
{
    const auto reader = CheckedAudioFile::open (file, whyNot);

    constexpr auto maxSamples = (juce::int64) std::numeric_limits<int>::max();

    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->lengthInSamples > maxSamples)
        return std::nullopt;

    const auto length = (int) reader->lengthInSamples;
    const auto channels = juce::jmax (1, (int) reader->numChannels);
    juce::AudioBuffer<float> audio (channels, length);
    reader->read (&audio, 0, length, 0, true, true);

    const auto fileRate = reader->sampleRate;

    if (hostRate <= 0.0 || fileRate <= 0.0 || std::abs (fileRate - hostRate) <= 1.0)
        return audio;

    const auto outLength = juce::jmax ((juce::int64) 1, (juce::int64) std::floor ((double) length * hostRate / fileRate));

    if (outLength > maxSamples)
        return std::nullopt;

    juce::AudioBuffer<float> resampled (channels, (int) outLength);

    // The interpolator answers its base latency (two source samples) late. It takes those
    // samples in first, at unit speed and into nothing, so that stem sample 0 lands on slot
    // sample 0 and the stem plays at the take's place in the host's timeline at any rate.
    constexpr auto latency = (int) juce::LagrangeInterpolator::getBaseLatency();
    const auto primed = juce::jmin (latency, length);

    for (int ch = 0; ch < channels; ++ch)
    {
        juce::LagrangeInterpolator interpolator;
        const auto* in = audio.getReadPointer (ch);
        float discarded[latency];
        interpolator.process (1.0, in, discarded, primed, length, 0);
        interpolator.process (fileRate / hostRate, in + primed, resampled.getWritePointer (ch),
                              (int) outLength, length - primed, 0);
    }

    return resampled;
}

void mixDawStems (const std::vector<DawStemSlot>& slots, juce::AudioBuffer<float>& buffer,
                  double seconds, double sampleRate)
{
    const auto blockLength = (juce::int64) buffer.getNumSamples();
    const auto outChannels = buffer.getNumChannels();

    for (auto& slot : slots)
    {
        if (slot.audio == nullptr)
            continue;

        const auto& audio = *slot.audio;
        const auto slotLength = (juce::int64) audio.getNumSamples();
        const auto slotChannels = audio.getNumChannels();

        if (slotChannels < 1 || slotLength < 1)
            continue;

        const auto first = (juce::int64) std::llround ((seconds - slot.startSec) * sampleRate);

        if (first + blockLength <= 0 || first >= slotLength)
            continue;

        // The block samples k with 0 <= first + k < slotLength.
        const auto kBegin = juce::jmax ((juce::int64) 0, -first);
        const auto kEnd = juce::jmin (blockLength, slotLength - first);
        const auto count = (int) (kEnd - kBegin);

        for (int ch = 0; ch < outChannels; ++ch)
            buffer.addFrom (ch, (int) kBegin, audio, juce::jmin (ch, slotChannels - 1), (int) (first + kBegin), count);
    }
}
} // namespace ond

//==============================================================================
void OndalureAudioProcessor::setDawStem (int partIndex, const juce::File& file, double startSec)
{
    if (! file.existsAsFile())
    {
        clearDawStem (partIndex);
        return;
    }

    decodeDawStem (partIndex, file, startSec, [file] { return file; });
}

void OndalureAudioProcessor::decodeDawStem (int partIndex, const juce::File& requested, double startSec,
                                            std::function<juce::File()> fileToDecode)
{
    // Each part's latest request wins: a clear, a rebuild or a newer request for the same
    // part drops this decode, requests for other parts do not.
    juce::int64 ticket = 0;

    {
        const juce::ScopedLock sl (dawStemRequestLock);
        ticket = ++dawStemTickets;
        dawStemRequests[partIndex] = { requested, startSec, ticket, fileToDecode };
    }

    const auto failed = [this, flag = alive] (const juce::String& why)
    {
        if (flag->load())
            reportFailure ("Couldn't load the stem for DAW playback: " + why);
    };

    ++dawStemDecodesRunning;

    ond::addCaughtJob (pool, [this, flag = alive, partIndex, fileToDecode = std::move (fileToDecode), startSec, ticket]
    {
        // Counted down however the decode ends: installed, dropped, refused or thrown.
        struct Finished
        {
            std::atomic<int>& running;
            ~Finished() { --running; }
        } finished { dawStemDecodesRunning };

        juce::String whyNot;
        auto audio = ond::decodeStemForHost (fileToDecode(), sampleRate.load(), &whyNot);

        if (! flag->load())
            return;

        if (! audio.has_value())
        {
            if (whyNot.isNotEmpty())
                reportFailure (whyNot);

            return;
        }

        const juce::ScopedLock sl (dawStemRequestLock);
        const auto request = dawStemRequests.find (partIndex);

        if (request != dawStemRequests.end() && request->second.ticket == ticket) // not cleared, rebuilt or asked again meanwhile
            dawStems.install (partIndex, std::move (*audio), startSec);
    }, failed);
}

void OndalureAudioProcessor::awaitDawStemDecodes()
{
    constexpr int stepMs = 2, longestWaitMs = 30000;

    for (int waited = 0; dawStemDecodesRunning.load() > 0 && waited < longestWaitMs; waited += stepMs)
        juce::Thread::sleep (stepMs);
}

void OndalureAudioProcessor::clearDawStem (int partIndex)
{
    const juce::ScopedLock sl (dawStemRequestLock);
    dawStemRequests.erase (partIndex);
    dawStems.remove (partIndex);
}

void OndalureAudioProcessor::rebuildDawStems()
{
    {
        const juce::ScopedLock sl (dawStemRequestLock);
        dawStemRequests.clear();
        dawStems.clear();
    }

    for (size_t i = 0; i < parts.size(); ++i)
    {
        auto& part = parts[i];

        // A moved project brings only the stems' source: the part's aligned stem and its
        // Shift / Stretch render are made again first, on the pool.
        if (ond::alignedStemsMissing (part))
            decodeDawStem ((int) i, part.alignAdjustedFile != juce::File() ? part.alignAdjustedFile : part.alignedStemFile,
                           part.recStartSec,
                           [part, folder = partFolder ((int) i).getChildFile ("aligned")]
                           {
                               return ond::recreateAlignedStems (part, folder);
                           });
        else if (ond::isUsableFile (part.alignAdjustedFile))
            setDawStem ((int) i, part.alignAdjustedFile, part.recStartSec);
        else if (ond::isUsableFile (part.alignedStemFile))
            setDawStem ((int) i, part.alignedStemFile, part.recStartSec);
    }
}

void OndalureAudioProcessor::redecodeDawStems()
{
    // The slots hold audio at the old host rate: silent until decoded again at the new one,
    // rather than played at the wrong speed and pitch. Each request is repeated as it was
    // made: a stem that a restore is still making is made (or found made) again first.
    std::map<int, ond::DawStemRequest> requests;

    {
        const juce::ScopedLock sl (dawStemRequestLock);
        requests = dawStemRequests;
        dawStems.clear();
    }

    for (auto& [partIndex, request] : requests)
        decodeDawStem (partIndex, request.file, request.startSec, request.fileToDecode);
}

void OndalureAudioProcessor::setDawSync (bool on)
{
    dawSync = on;

    if (auto* settings = appProperties.getUserSettings())
    {
        settings->setValue ("dawSync", on);
        settings->saveIfNeeded();
    }
}
