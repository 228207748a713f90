#include "plugin/PluginProcessor.h"

#include "core/CheckedAudioSource.h"
#include "core/MessageThreadCall.h"
#include "core/UserFolders.h"
#include "editor/PluginEditor.h"
#include "plugin/DawStems.h"
#include "plugin/InstanceFiles.h"
#include "plugin/LiveInstanceIds.h"
#include "plugin/ProjectStateReader.h"
#include "plugin/ProjectStateWriter.h"

namespace
{
/** The folder of every instance's own folder. */
juce::File instancesFolder()
{
    return ond::dataDir().getChildFile ("inst");
}

juce::PropertiesFile::Options settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Ondalure";
    options.filenameSuffix = ".settings";
    // An absolute folder name puts the file at ~/.config/Ondalure/Ondalure.settings.
    options.folderName = ond::configDir().getFullPathName();
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

void positionTracks (ond::StemPlayer& player, double seconds)
{
    player.setPositionAll (juce::jmin (seconds, player.lengthSeconds()));
}
} // namespace

OndalureAudioProcessor::OndalureAudioProcessor (const ond::ServiceAddresses& addresses)
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      remoteConfig (account, pool, appProperties, alive, addresses.service),
      instanceId (ond::LiveInstanceIds::claim (this, ond::makeInstanceId(), instancesFolder())),
      configPage (addresses.configPage)
{
    addParameter (stateRev = new juce::AudioParameterBool (juce::ParameterID { "stateRev", 1 }, "State", false));

    appProperties.setStorageParameters (settingsOptions());
    formatManager.registerBasicFormats();
    account.onFailure = [this] (const juce::String& error) { reportFailure (error); };
    account.setBaseUrl (addresses.service);
    readSettings();
    account.restoreSession();
    fetchRemoteConfig();
    work = std::make_unique<ond::Engine> (*this);
    takeWatch.start();
}

ond::TakeWatch::Reports OndalureAudioProcessor::takeReports()
{
    ond::TakeWatch::Reports reports;
    reports.error = [this] (const juce::String& text) { work->shown().view.setError (text); };
    reports.status = [this] (const juce::String& text) { work->shown().view.setStatus (text, true); };
    reports.stateChanged = [this] { notifyStateChanged(); };
    reports.takeUsable = [this] { return ond::isUsableRecording (recordingFile); };
    reports.takeFinished = [this] { markProjectDirty(); };
    return reports;
}

OndalureAudioProcessor::~OndalureAudioProcessor()
{
    alive->store (false);
    // The windows' jobs use this object as their host until they end: every wait checks
    // its guard, and every request is aborted once its guard is cancelled or `alive` cleared.
    jobRunner.shutdown();
    work.reset();
    // Account jobs use this object until their request ends, which `alive` cleared aborts;
    // a forced stop would kill a thread that holds authLock.
    pool.removeAllJobs (true, -1);
    stopTimer();
    ond::LiveInstanceIds::release (this);
}

void OndalureAudioProcessor::readSettings()
{
    auto* settings = appProperties.getUserSettings();

    if (settings == nullptr)
        return;

    dawSync = settings->getBoolValue ("dawSync", false);

    const auto url = settings->getValue ("websiteUrl");
    if (url.isNotEmpty())
        account.setBaseUrl (url);
}

//==============================================================================
void OndalureAudioProcessor::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    if (sampleRate.exchange (newSampleRate) != newSampleRate)
        redecodeDawStems();

    recPlayer.prepare (newSampleRate, maximumBlockSize);
    genPlayer.prepare (newSampleRate, maximumBlockSize);

    // The preview is rendered in stereo pieces of the players' block size, whatever the bus
    // layout and however long the host's blocks are (hosts send longer ones than they
    // announce): the audio callback then never needs more memory than this.
    if (mixBuffer.getNumChannels() != 2 || mixBuffer.getNumSamples() != recPlayer.blockSize)
        mixBuffer.setSize (2, recPlayer.blockSize);

    if (! isTimerRunning())
        startTimer (3000);
}

void OndalureAudioProcessor::releaseResources()
{
    // The take ends here (the host may not call the audio callback again for a while).
    armed = false;
    recorder.stopRecording();
    recPlayer.release();
    genPlayer.release();
}

void OndalureAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    processCount += 1;
    lastProcessMs = juce::Time::currentTimeMillis();

    bool moving = false;
    double seconds = 0.0, ppq = 0.0;
    int numerator = 4;
    std::optional<double> loopStart;

    if (auto* head = getPlayHead())
    {
        if (const auto position = head->getPosition())
        {
            seconds = position->getTimeInSeconds().orFallback (0.0);
            ppq = position->getPpqPosition().orFallback (0.0);

            if (const auto signature = position->getTimeSignature())
                numerator = signature->numerator;

            loopStart = ond::hostLoopStartSeconds (*position);

            if (lastPpq > -1e11 && ppq > lastPpq + 1e-9)
                moving = true;
            else
                moving = position->getIsPlaying();

            lastPpq = ppq;
        }
    }

    trackRecording (buffer, moving, seconds, ppq, numerator);

    const auto recordingNow = recorder.recording.load();
    const auto rate = sampleRate.load();

    // An offline render (a bounce, a freewheeling export) waits for stems still decoding, as
    // right after a restore, rather than rendering silence where they belong.
    if (dawSync && moving && ! recordingNow && isNonRealtime())
        awaitDawStemDecodes();

    // A stopped host still says where it will play from: the stems are read there first.
    if (! dawStems.empty() && dawSync && ! recordingNow && rate > 0.0)
    {
        const ond::DawHostPosition at { seconds, rate, loopStart };

        if (moving)
            dawStems.mixInto (buffer, at, isNonRealtime());
        else
            dawStems.follow (at);
    }

    if (previewPlaying && ! moving && ! recordingNow && buffer.getNumChannels() > 0 && buffer.getNumSamples() > 0)
        renderPreview (buffer);
}

void OndalureAudioProcessor::trackRecording (const juce::AudioBuffer<float>& buffer, bool moving,
                                             double seconds, double ppq, int numerator)
{
    if (recorder.recording && recorder.hasFailed())
    {
        // The disk refused the take: end it like a host stop; the message thread closes it.
        recorder.recording = false;
        armed = false;
        recStoppedByHost = true;
    }
    else if (armed && ! recorder.recording && moving && recorder.active)
    {
        recStartSec = seconds;
        recStartPpq = ppq;
        recStartTsNum = numerator;
        recStartValid = true;
        recorder.recording = true;
        idleBlocks = 0;
    }
    else if (recorder.recording && armed)
    {
        // The 16th block in a row without motion means the host has stopped.
        if (moving)
            idleBlocks = 0;
        else if (idleBlocks++ >= 15)
        {
            recorder.recording = false;
            armed = false;
            recStoppedByHost = true;
        }
    }

    // The standalone wrapper has no transport: its take records every block.
    const auto transportRuns = moving || wrapperType == wrapperType_Standalone;

    if (recorder.recording && transportRuns)
    {
        recorder.writeBlock (buffer);
        thumbFeed.push (buffer);
    }
}

void OndalureAudioProcessor::renderPreview (juce::AudioBuffer<float>& buffer)
{
    const auto pieceLength = mixBuffer.getNumSamples();

    if (pieceLength == 0) // not prepared yet
        return;

    if (! buffer.hasBeenCleared())
        buffer.clear();

    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();

    for (int start = 0; start < numSamples; start += pieceLength)
    {
        const auto length = juce::jmin (pieceLength, numSamples - start);

        for (auto* player : { &recPlayer, &genPlayer })
        {
            mixBuffer.clear();
            player->mixer.getNextAudioBlock (juce::AudioSourceChannelInfo (&mixBuffer, 0, length));

            // A mono output takes the left channel, as a mono render would; wider ones hear
            // the preview on their first two channels.
            const auto gain = player->gain.load();
            for (int ch = 0; ch < juce::jmin (numChannels, 2); ++ch)
                buffer.addFrom (ch, start, mixBuffer, ch, 0, length, gain);
        }
    }
}

juce::AudioProcessorEditor* OndalureAudioProcessor::createEditor()
{
    return new OndalureAudioProcessorEditor (*this);
}

void OndalureAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    projectDirty = false;

    // A take the host's transport has ended is closed first, so its whole file is saved.
    finishStoppedTake();

    // The parts' live state belongs to the message thread. A host saving from another thread
    // (a Linux host whose window is closed) waits for it there; a message thread busy for
    // longer leaves the records as the last save made them.
    ond::callOnMessageThreadWithin ([this]
    {
        work->saveIntoParts();

        if (! work->blocksInstanceCleanUp())
            gcInstanceDir (work->filesInUse());
    }, 2000);

    keepPartRecordingCurrent();
    const auto leftOut = ond::writeProjectState (destData, instanceId, currentPartIdx, parts, instanceDir(), stateBudgetBytes);

    // Said once for each new count, not again at every autosave.
    if (leftOut > 0 && leftOut != filesLeftOutOfSave)
        reportFailure ("The project's state leaves out " + juce::String (leftOut) + (leftOut == 1 ? " stem file" : " stem files")
                       + " to stay under " + juce::File::descriptionOfSizeInBytes (stateBudgetBytes)
                       + ": opened on another machine, the project would lack "
                       + (leftOut == 1 ? "it" : "them"));

    filesLeftOutOfSave = leftOut;
}

void OndalureAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    projectDirty = false;

    ond::ProjectStateReader reader;

    if (! reader.open (data, (size_t) juce::jmax (0, sizeInBytes)))
        return;

    ++stateRestores; // before the parts change: the parts' work no longer belongs to them

    // A running take ends here, as a host stop would end it: its file may be about to be
    // replaced by the project's own, and the recorder must never write into a replaced file.
    if (recorder.active || armed)
        stopTake();

    // An identifier another live instance holds (a duplicated track, a second copy of the
    // project) is not shared: this instance takes a fresh one and its own copy of the files.
    if (const auto savedId = reader.instanceId(); savedId.isNotEmpty())
        instanceId = ond::LiveInstanceIds::claim (this, savedId, instancesFolder());

    const auto dir = instanceDir();
    reader.restoreFiles (dir);

    if (auto restored = reader.readParts (dir); ! restored.empty())
        parts = std::move (restored);

    currentPartIdx = juce::jlimit (0, (int) parts.size() - 1, reader.currentPartIdx());
    loadRecordingFrom (parts[(size_t) currentPartIdx]);
    jobRunner.allResultsReplaced();

    // The host may play the project without ever opening the window.
    rebuildDawStems();

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        work->restored();
        return;
    }

    juce::MessageManager::callAsync ([this, flag = alive, restore = stateRestores.load()]
    {
        if (flag->load() && restore == stateRestores.load())
            work->restored();
    });
}

void OndalureAudioProcessor::updateTrackProperties (const TrackProperties& props)
{
    if (props.name.isNotEmpty())
        trackName = props.name;
}

void OndalureAudioProcessor::timerCallback()
{
    heartbeatTick();
}

//==============================================================================
juce::File OndalureAudioProcessor::instanceDir() const
{
    auto dir = instancesFolder().getChildFile (instanceId);
    dir.createDirectory();
    return dir;
}

juce::File OndalureAudioProcessor::partRecordingFile (int n) const
{
    return instanceDir().getChildFile ("recording_p" + juce::String (n) + ".ogg");
}

juce::File OndalureAudioProcessor::partFolder (int n) const
{
    return instanceDir().getChildFile ("p" + juce::String (n));
}

void OndalureAudioProcessor::gcInstanceDir (const juce::Array<juce::File>& inUse)
{
    keepPartRecordingCurrent();
    auto keep = inUse;
    keep.add (recordingFile);
    ond::deleteUnreferencedAudio (instanceDir(), parts, keep);
}

//==============================================================================
void OndalureAudioProcessor::prepareRecordingPlayback()
{
    if (recPlaybackLoaded)
        return;

    recPlayer.clearStems();

    if (ond::isUsableRecording (recordingFile))
        recPlayer.loadStem ("recording", recordingFile);

    recPlaybackLoaded = true;
}

void OndalureAudioProcessor::setSyncMode (bool on, bool startPlayback)
{
    inSync = on;

    if (on)
    {
        if (ond::isUsableRecording (recordingFile))
            prepareRecordingPlayback();

        recPlayer.setPositionAll (0.0);
        genPlayer.setPositionAll (0.0);

        if (startPlayback)
        {
            previewPlaying = true;
            recPlayer.play();
            genPlayer.play();
        }
    }
    else
    {
        recPlayer.stop();
        genPlayer.stop();
    }

    notifyStateChanged();
}

void OndalureAudioProcessor::leaveSync()
{
    inSync = false;
    recPlayer.stop();
    genPlayer.stop();
    notifyStateChanged();
}

void OndalureAudioProcessor::playPausePreview()
{
    const auto toggle = [this] (std::initializer_list<ond::StemPlayer*> players)
    {
        bool playing = false;
        for (auto* player : players)
            playing = playing || player->isPlaying();

        if (! playing)
            previewPlaying = true;

        for (auto* player : players)
        {
            if (playing)
                player->stop();
            else
                player->play();
        }

        notifyStateChanged();
    };

    const auto usableTake = ond::isUsableRecording (recordingFile);

    if (inSync)
    {
        if (usableTake)
            prepareRecordingPlayback();

        toggle ({ &recPlayer, &genPlayer });
    }
    else if (playSource == 1)
    {
        if (genPlayer.lengthSeconds() > 0.0)
            toggle ({ &genPlayer });
    }
    else if (usableTake)
    {
        prepareRecordingPlayback();
        toggle ({ &recPlayer });
    }
}

void OndalureAudioProcessor::choosePreviewSide (int side)
{
    if (playSource == side)
        return;

    (side == 0 ? genPlayer : recPlayer).stop();
    playSource = side;
    notifyStateChanged();
}

void OndalureAudioProcessor::stopPreview()
{
    recPlayer.stop();
    genPlayer.stop();
    previewPlaying = false;
}

void OndalureAudioProcessor::selectGenerated (const juce::File& file, bool play)
{
    if (! file.existsAsFile())
        return;

    genPlayer.clearStems();
    genPlayer.loadStem ("clip", file);

    if (playSource != 1)
    {
        recPlayer.stop();
        playSource = 1;
        notifyStateChanged();
    }

    genPlayer.setPositionAll (0.0);

    if (play)
    {
        previewPlaying = true;
        genPlayer.play();
    }

    notifyStateChanged();
}

void OndalureAudioProcessor::seekPlayback (double seconds)
{
    const auto t = juce::jmax (seconds, 0.0);

    if (inSync)
    {
        if (ond::isUsableRecording (recordingFile))
            prepareRecordingPlayback();

        positionTracks (recPlayer, t);
        positionTracks (genPlayer, t);
    }
    else if (playSource != 0)
    {
        if (genPlayer.tracks.empty() || genPlayer.lengthSeconds() <= 0.0)
            return;

        positionTracks (genPlayer, t);
    }
    else
    {
        if (! ond::isUsableRecording (recordingFile))
            return;

        prepareRecordingPlayback();
        positionTracks (recPlayer, t);
    }
}

void OndalureAudioProcessor::setStemPrepSeconds (double seconds)
{
    if (auto* settings = appProperties.getUserSettings())
    {
        settings->setValue ("stemPrepSeconds", juce::jlimit (5.0, 600.0, seconds));
        settings->saveIfNeeded();
    }
}

//==============================================================================
void OndalureAudioProcessor::stopTake()
{
    partRecordingStale = true;
    armed = false;
    recStoppedByHost = false;
    recorder.stopRecording();
    notifyStateChanged();
}

void OndalureAudioProcessor::deleteTake (int n)
{
    recordingFile = partRecordingFile (n);

    if (recordingFile.existsAsFile())
        recordingFile.deleteFile();
}

double OndalureAudioProcessor::takeSeconds() const
{
    // The recorder counts its last take, whichever part that was; another part's take is
    // measured by its own file.
    if (recorder.takeFile() == recordingFile)
        if (const auto written = recorder.secondsWritten(); written > 0.01)
            return written;

    const juce::ScopedLock sl (thumbLock);
    return recThumb.getTotalLength();
}

juce::String OndalureAudioProcessor::pressRecord()
{
    const auto takeRunning = recorder.recording || armed;

    stopTake();

    if (takeRunning)
        return {};

    recPlayer.stop();
    previewPlaying = false;
    recPlayer.clearStems();
    recPlaybackLoaded = false;

    {
        const juce::ScopedLock sl (thumbLock);
        recThumb.clear();
        thumbFeed.discardPending();
    }

    // Only the part's own take file is ever replaced: a take a restored project refers to
    // outside the instance folder is the user's file, not ours to delete.
    partRecordingFile (currentPartIdx).deleteFile();
    recordingFile = juce::File();

    notifyStateChanged();
    clearDawStem (currentPartIdx);

    if (! loggedIn)
        return {};

    juce::String error;
    openTake (error);
    notifyStateChanged();
    return error;
}

bool OndalureAudioProcessor::openTake (juce::String& error)
{
    const auto channels = juce::jmax (1, getTotalNumInputChannels());
    const auto rate = sampleRate.load();

    recordingFile = partRecordingFile (currentPartIdx);
    recStartValid = false;

    // A take that cannot be written is not armed: Record, Stop and the previews stay free.
    if (! recorder.startNewFile (recordingFile, rate, channels, error))
        return false;

    {
        const juce::ScopedLock sl (thumbLock);
        recThumb.reset (channels, rate, 0);
        thumbSamples = 0;
        thumbFeed.discardPending();
    }

    recStoppedByHost = false;
    armed = true;
    recPlaybackLoaded = false;

    if (wrapperType == wrapperType_Standalone)
    {
        recStartSec = 0.0;
        recStartPpq = 0.0;
        recStartTsNum = 4;
        recStartValid = true;
        armed = false;
        recorder.recording = true;
    }

    return true;
}

void OndalureAudioProcessor::loadRecordThumbFromFile()
{
    const juce::ScopedLock sl (thumbLock);

    if (recordingFile != juce::File() && recordingFile.existsAsFile())
    {
        thumbCache.clear();
        recThumb.setSource (new ond::CheckedAudioSource (recordingFile));
    }
}

void OndalureAudioProcessor::finishStoppedTake()
{
    if (recStoppedByHost.exchange (false))
    {
        recorder.stopRecording();
        notifyStateChanged();
    }
}

//==============================================================================
void OndalureAudioProcessor::storeRecordingInto (UiSession& s) const
{
    s.recordingFile = recordingFile;
    s.recStartSec = recStartSec;
    s.recStartPpq = recStartPpq;
    s.recStartTsNum = recStartTsNum;
    s.recStartValid = recStartValid;
    s.hasRec = ond::isUsableRecording (recordingFile);
    s.valid = s.valid || s.hasRec;
}

void OndalureAudioProcessor::loadRecordingFrom (const UiSession& s)
{
    if (recorder.active)
        return;

    recordingFile = s.recordingFile;
    recStartSec = s.recStartSec;
    recStartPpq = s.recStartPpq;
    recStartTsNum = s.recStartTsNum;
    recStartValid = s.recStartValid;
    recPlaybackLoaded = false;
    partRecordingStale = false;

    {
        const juce::ScopedLock sl (thumbLock);
        recThumb.clear();
        thumbFeed.discardPending();
    }

    loadRecordThumbFromFile();
    notifyStateChanged();
}

void OndalureAudioProcessor::keepPartRecordingCurrent()
{
    if (! (recorder.active || partRecordingStale))
        return;

    storeRecordingInto (parts[(size_t) currentPartIdx]);

    // An open take keeps changing (its start values, its file): store it again next time.
    partRecordingStale = recorder.active;
}

//==============================================================================
void OndalureAudioProcessor::notifyStateChanged()
{
    juce::MessageManager::callAsync ([this, flag = alive]
    {
        if (flag->load() && onStateChanged)
            onStateChanged();
    });
}

void OndalureAudioProcessor::reportFailure (const juce::String& text)
{
    juce::MessageManager::callAsync ([this, flag = alive, text]
    {
        if (flag->load() && work != nullptr)
            work->shown().view.setError (text);
    });
}

void OndalureAudioProcessor::markProjectDirty()
{
    if (! juce::MessageManager::existsAndIsCurrentThread())
        return;

    if (projectDirty.exchange (true))
        return;

    auto& param = static_cast<juce::AudioProcessorParameter&> (*stateRev);
    param.setValueNotifyingHost (param.getValue() >= 0.5f ? 0.0f : 1.0f);
    updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new OndalureAudioProcessor();
}
