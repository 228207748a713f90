#include "plugin/PluginProcessor.h"

#include "editor/PluginEditor.h"
#include "plugin/InstanceFiles.h"
#include "plugin/UserFolders.h"

namespace
{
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

OndalureAudioProcessor::OndalureAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      instanceId (ond::makeInstanceId())
{
    addParameter (stateRev = new juce::AudioParameterBool (juce::ParameterID { "stateRev", 1 }, "State", false));

    appProperties.setStorageParameters (settingsOptions());
    formatManager.registerBasicFormats();
    readSettings();
    restoreSession();
    fetchRemoteConfig();
}

OndalureAudioProcessor::~OndalureAudioProcessor()
{
    alive->store (false);
    // Account jobs use this object until their request ends (bounded by its time-out);
    // a forced stop would kill a thread that holds authLock.
    pool.removeAllJobs (true, -1);
    stopTimer();
}

void OndalureAudioProcessor::readSettings()
{
    auto* settings = appProperties.getUserSettings();

    if (settings == nullptr)
        return;

    dawSync = settings->getBoolValue ("dawSync", false);

    const auto url = settings->getValue ("websiteUrl");
    if (url.isNotEmpty())
        authClient.setBaseUrl (url);
}

//==============================================================================
void OndalureAudioProcessor::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;
    recPlayer.prepare (newSampleRate, maximumBlockSize);
    genPlayer.prepare (newSampleRate, maximumBlockSize);

    if (mixBuffer.getNumChannels() != 2 || mixBuffer.getNumSamples() != maximumBlockSize)
        mixBuffer.setSize (2, juce::jmax (1, maximumBlockSize));

    if (! isTimerRunning())
        startTimer (3000);
}

void OndalureAudioProcessor::releaseResources()
{
    recPlayer.release();
    genPlayer.release();
}

void OndalureAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    processCount += 1;
    lastProcessMs = juce::Time::currentTimeMillis();

    bool moving = false;

    if (auto* head = getPlayHead())
    {
        if (const auto position = head->getPosition())
        {
            const auto ppq = position->getPpqPosition().orFallback (0.0);

            if (lastPpq > -1e11 && ppq > lastPpq + 1e-9)
                moving = true;
            else
                moving = position->getIsPlaying();

            lastPpq = ppq;
        }
    }

    if (previewPlaying && ! moving && buffer.getNumChannels() > 0 && buffer.getNumSamples() > 0)
        renderPreview (buffer);
}

void OndalureAudioProcessor::renderPreview (juce::AudioBuffer<float>& buffer)
{
    if (! buffer.hasBeenCleared())
        buffer.clear();

    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();

    for (auto* player : { &recPlayer, &genPlayer })
    {
        mixBuffer.setSize (numChannels, numSamples, false, false, true);
        mixBuffer.clear();
        player->mixer.getNextAudioBlock (juce::AudioSourceChannelInfo (mixBuffer));

        const auto gain = player->gain.load();
        if (gain != 1.0f)
            mixBuffer.applyGain (gain);

        for (int ch = 0; ch < numChannels; ++ch)
            buffer.addFrom (ch, 0, mixBuffer, ch, 0, numSamples);
    }
}

juce::AudioProcessorEditor* OndalureAudioProcessor::createEditor()
{
    return new OndalureAudioProcessorEditor (*this);
}

void OndalureAudioProcessor::getStateInformation (juce::MemoryBlock&)
{
    projectDirty = false;
}

void OndalureAudioProcessor::setStateInformation (const void*, int)
{
    projectDirty = false;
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
    auto dir = ond::dataDir().getChildFile ("inst").getChildFile (instanceId);
    dir.createDirectory();
    return dir;
}

juce::File OndalureAudioProcessor::partRecordingFile (int n) const
{
    return instanceDir().getChildFile ("recording_p" + juce::String (n) + ".ogg");
}

void OndalureAudioProcessor::gcInstanceDir()
{
    ond::deleteUnreferencedAudio (instanceDir(), parts);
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
void OndalureAudioProcessor::notifyStateChanged()
{
    juce::MessageManager::callAsync ([this, flag = alive]
    {
        if (flag->load() && onStateChanged)
            onStateChanged();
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
