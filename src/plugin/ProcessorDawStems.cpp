// The processor's host-synced stems: one slot per part, opened on the pool, played by the
// audio thread; "Sync DAW playback" switches them on and off.

#include "plugin/PluginProcessor.h"

#include "core/CaughtJob.h"
#include "core/CheckedAudioFile.h"
#include "core/UserFolders.h"
#include "plugin/AlignedStemFiles.h"
#include "plugin/DawStems.h"
#include "plugin/InstanceFiles.h"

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
        const auto rate = sampleRate.load();
        auto stream = ond::openStemForHost (fileToDecode(), rate, &whyNot);

        if (! flag->load())
            return;

        if (stream == nullptr)
        {
            if (whyNot.isNotEmpty())
                reportFailure (whyNot);

            return;
        }

        // Where the host is now is read before the stem is heard there.
        stream->fillFrom (dawStems.hostPositionIn (startSec, rate));

        const juce::ScopedLock sl (dawStemRequestLock);
        const auto request = dawStemRequests.find (partIndex);

        if (request != dawStemRequests.end() && request->second.ticket == ticket) // not cleared, rebuilt or asked again meanwhile
            dawStems.install (partIndex, std::move (stream), startSec);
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
    // The slots play their stems at the old host rate: silent until opened again at the new one,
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
