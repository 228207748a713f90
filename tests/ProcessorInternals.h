#pragma once

#include "plugin/PluginProcessor.h"

namespace ondtest
{
/** The processor's private state, for the tests that check what it holds or set it up as a
    host and an audio thread leave it. The processor names this struct its friend; nothing but
    tests uses it. Each member is a reference to the processor's own.
*/
struct ProcessorInternals
{
    explicit ProcessorInternals (OndalureAudioProcessor& p)
        : onAuthChanged (p.onAuthChanged),
          onStateChanged (p.onStateChanged),
          appProperties (p.appProperties),
          alive (p.alive),
          pool (p.pool),
          account (p.account),
          jobs (p.jobs),
          jobRunner (p.jobRunner),
          loggedIn (p.loggedIn),
          authConfirmed (p.authConfirmed),
          hasSession (p.hasSession),
          recorder (p.recorder),
          recPlayer (p.recPlayer),
          genPlayer (p.genPlayer),
          playSource (p.playSource),
          inSync (p.inSync),
          lastProcessMs (p.lastProcessMs),
          dawStems (p.dawStems),
          parts (p.parts),
          currentPartIdx (p.currentPartIdx),
          stateRestores (p.stateRestores),
          instanceId (p.instanceId),
          recordingFile (p.recordingFile),
          sampleRate (p.sampleRate),
          thumbLock (p.thumbLock),
          previewPlaying (p.previewPlaying),
          recPlaybackLoaded (p.recPlaybackLoaded),
          recThumb (p.recThumb),
          thumbSamples (p.thumbSamples),
          processCount (p.processCount),
          armed (p.armed),
          recStoppedByHost (p.recStoppedByHost),
          recStartValid (p.recStartValid),
          recStartSec (p.recStartSec),
          recStartPpq (p.recStartPpq),
          recStartTsNum (p.recStartTsNum),
          stateRev (p.stateRev),
          dawSync (p.dawSync),
          stateBudgetBytes (p.stateBudgetBytes),
          projectDirty (p.projectDirty)
    {
    }

    std::function<void()>& onAuthChanged;
    std::function<void()>& onStateChanged;
    juce::ApplicationProperties& appProperties;
    std::shared_ptr<std::atomic<bool>>& alive;
    juce::ThreadPool& pool;
    ond::AccountSession& account;
    ond::JobAuthoriser& jobs;
    ond::JobRunner& jobRunner;
    std::atomic<bool>& loggedIn;
    std::atomic<bool>& authConfirmed;
    std::atomic<bool>& hasSession;
    ond::AudioRecorder& recorder;
    ond::StemPlayer& recPlayer;
    ond::StemPlayer& genPlayer;
    std::atomic<int>& playSource;
    std::atomic<bool>& inSync;
    std::atomic<juce::int64>& lastProcessMs;
    ond::DawStemSlots& dawStems;
    std::vector<ond::UiSession>& parts;
    int& currentPartIdx;
    std::atomic<int>& stateRestores;
    juce::String& instanceId;
    juce::File& recordingFile;
    std::atomic<double>& sampleRate;
    juce::CriticalSection& thumbLock;
    std::atomic<bool>& previewPlaying;
    bool& recPlaybackLoaded;
    juce::AudioThumbnail& recThumb;
    juce::int64& thumbSamples;
    std::atomic<juce::int64>& processCount;
    std::atomic<bool>& armed;
    std::atomic<bool>& recStoppedByHost;
    std::atomic<bool>& recStartValid;
    std::atomic<double>& recStartSec;
    std::atomic<double>& recStartPpq;
    std::atomic<int>& recStartTsNum;
    juce::AudioParameterBool*& stateRev;
    std::atomic<bool>& dawSync;
    juce::int64& stateBudgetBytes;
    std::atomic<bool>& projectDirty;
};

/** The private state of `processor`. */
inline ProcessorInternals internals (OndalureAudioProcessor& processor)
{
    return ProcessorInternals (processor);
}

/** The private state of `processor`, for a test's const helper that only reads it. */
inline ProcessorInternals internals (const OndalureAudioProcessor& processor)
{
    return ProcessorInternals (const_cast<OndalureAudioProcessor&> (processor));
}
} // namespace ondtest
