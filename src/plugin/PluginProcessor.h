#pragma once

#include "account/AuthClient.h"
#include "account/AuthInfo.h"
#include "account/Clock.h"
#include "plugin/AudioRecorder.h"
#include "plugin/DawStemSlot.h"
#include "plugin/ThumbnailFeed.h"
#include "plugin/UiSession.h"
#include "playback/StemPlayer.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

/** The plug-in object the host creates: owns the parts, the instance folder, the two
    preview players, the recording thumbnail, the user settings and the worker pool, and
    renders the audio callback. The editor is a view on it; the processor reaches the
    editor only through the callbacks below.
*/
class OndalureAudioProcessor : public juce::AudioProcessor,
                               private juce::Timer
{
public:
    using UiSession = ond::UiSession;

    OndalureAudioProcessor();
    ~OndalureAudioProcessor() override;

    //==============================================================================
    // Host-facing
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using AudioProcessor::processBlock;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    const juce::String getName() const override { return "Ondalure"; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return isNonRealtime() ? 0.0 : 3600.0; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    void updateTrackProperties (const TrackProperties&) override;

    //==============================================================================
    // Parts and the instance folder (message thread unless stated)

    /** The instance folder, created on every call. Any thread. */
    juce::File instanceDir() const;

    /** The recording file of part n: instanceDir()/recording_p<n>.ogg. Any thread. */
    juce::File partRecordingFile (int n) const;

    /** Deletes the instance folder's audio files that no part references. */
    void gcInstanceDir();

    //==============================================================================
    // Preview control (message thread)

    /** Enters or leaves the sync-compare preview of recording and generated side. */
    void setSyncMode (bool on, bool startPlayback);

    /** Loads the current recording into recPlayer once. */
    void prepareRecordingPlayback();

    /** Makes `file` the generated-side preview, optionally starting it. */
    void selectGenerated (const juce::File& file, bool play);

    /** Moves the preview position; clamped to 0 and to each player's length. */
    void seekPlayback (double seconds);

    /** Stores the "stemPrepSeconds" setting, clamped to 5 ... 600. */
    void setStemPrepSeconds (double seconds);

    //==============================================================================
    // Recording (message thread)

    /** The Record button: stops a take that is armed or recording; otherwise deletes the
        current part's recording and, when signed in, opens a new take that starts with the
        first block in which the host transport moves (at once in the standalone wrapper).
        The caller resets its own view of the recording waveform.
    */
    void pressRecord();

    /** Points the recording thumbnail at `recordingFile` when that is an existing file. */
    void loadRecordThumbFromFile();

    //==============================================================================
    // Host-synced stems (message thread)

    /** Decodes `file` on the pool into part `partIndex`'s slot, played from host time
        `startSec`; a missing file clears the slot instead. Returns at once.
    */
    void setDawStem (int partIndex, const juce::File& file, double startSec);

    /** Removes part `partIndex`'s slot; decodes still running are dropped. */
    void clearDawStem (int partIndex);

    /** Frees every slot and queues a decode for each part with an aligned or adjusted stem. */
    void rebuildDawStems();

    /** Switches host-synced playback ("Sync DAW playback") and stores it as the "dawSync" setting. */
    void setDawSync (bool on);

    //==============================================================================
    // Notifications

    /** Runs onStateChanged on the message thread while the processor lives. Any thread. */
    void notifyStateChanged();

    /** Tells the host the project has unsaved changes, once until the next save or restore.
        Only acts on the message thread.
    */
    void markProjectDirty();

    //==============================================================================
    // Account: sign-in, session and heartbeat (network work runs on `pool`)
    using AuthInfo = ond::AuthInfo;
    using AuthCallback = std::function<void (bool success, const juce::String& error)>;

    /** Signs in with e-mail and password. Returns at once; `done` runs later on the
        message thread while the processor lives. Message thread.
    */
    void login (const juce::String& email, const juce::String& password, AuthCallback done);

    /** Signs in with a session token from the browser sign-in; like login. Message thread. */
    void loginWithSession (const juce::String& token, AuthCallback done);

    /** Signs out on the service and forgets the stored session. Returns at once. Any thread. */
    void logout();

    /** Queues one heartbeat that confirms the session and refreshes the account. Any thread. */
    void doHeartbeat();

    /** Publishes the account to the editor (signed out when `loggedIn` is false or `state`
        is null) and runs onAuthChanged on the message thread. Any thread.
    */
    void publishAuth (bool loggedIn, const ond::AuthClient::State* state);

    /** A copy of the published account. Any thread; never waits for the network. */
    AuthInfo getAuthInfo() const;

    /** One tick of the 3000 ms timer: while a session is held, counts the tick and sends a
        heartbeat on every 20th (the first included). Message thread.
    */
    void heartbeatTick();

    //==============================================================================
    // Job authorisation (worker threads only: these block)

    /** Authorises a job of `kind`, retrying every 3 s for up to 30 minutes while the service
        cannot be reached; returns at once when the service refuses, or when the processor
        is being destroyed. Never call it on the message or audio thread.
    */
    ond::AuthClient::Authorized authorizeJobRetry (const juce::String& kind);

    /** Withdraws an authorised job whose work failed; sends nothing without a job token
        or session. Blocking for one request; worker threads only.
    */
    void cancelJob (const juce::String& jobToken);

    //==============================================================================
    // Remote configuration

    /** Queues the one fetch of the configuration page (`page`, by default the built-in
        address) that sets the website, sign-in and registration addresses. Any thread.
    */
    void fetchRemoteConfig (const juce::URL& page = juce::URL (ONDALURE_CONFIG_URL));

    /** The website's address without a trailing "/": the "websiteUrl" setting, else the
        built-in service address. Message thread.
    */
    juce::String getWebsiteUrl() const;

    //==============================================================================
    std::function<void()> onAuthChanged, onStateChanged, onStateRestored, onBeforeSave;

    juce::ApplicationProperties appProperties;
    juce::String trackName;

    ond::AuthClient authClient;               ///< base URL and session token; only under authLock
    juce::CriticalSection authLock;           ///< held across every account request
    std::atomic<bool> loggedIn { false };     ///< mirror of the published loggedIn
    std::atomic<bool> authConfirmed { true }; ///< false while a session is held but the service is unreachable
    std::atomic<bool> hasSession { false };   ///< the session token is not empty; read without authLock
    juce::CriticalSection infoLock;           ///< guards authInfo
    AuthInfo authInfo;
    int timerTicks = 0;                       ///< heartbeat tick counter (message thread)
    ond::Clock* clock = &ond::Clock::system(); ///< time source of the long waits; tests may swap it

    ond::AudioRecorder recorder;
    ond::StemPlayer recPlayer, genPlayer;
    std::atomic<int> playSource { 0 };   ///< 0 recording is the preview source, 1 generated side
    std::atomic<bool> inSync { false };
    std::atomic<juce::int64> lastProcessMs { 0 };

    juce::SpinLock dawStemLock;                   ///< guards dawStems; the audio thread only tries it
    std::vector<ond::DawStemSlot> dawStems;
    std::atomic<bool> dawStemsReady { false };    ///< dawStems is not empty
    std::atomic<juce::int64> dawStemGeneration { 0 }; ///< counts clears and rebuilds

    std::vector<UiSession> parts { UiSession() };
    int currentPartIdx = 0;
    juce::String instanceId;
    juce::File recordingFile;

    std::atomic<double> sampleRate { 44100.0 };
    juce::CriticalSection thumbLock;
    std::atomic<bool> previewPlaying { false };
    bool recPlaybackLoaded = false;

    juce::AudioFormatManager formatManager;
    juce::AudioThumbnailCache thumbCache { 2 };
    juce::AudioThumbnail recThumb { 512, formatManager, thumbCache };
    juce::int64 thumbSamples = 0; ///< next live position in recThumb; guarded by thumbLock
    std::atomic<juce::int64> processCount { 0 };

    // The take (set by the Record button and the editor timer on the message thread, and by
    // the start and stop detection on the audio thread).
    std::atomic<bool> armed { false };
    std::atomic<bool> recStoppedByHost { false };
    std::atomic<bool> recStartValid { false };
    std::atomic<double> recStartSec { 0.0 };
    std::atomic<double> recStartPpq { 0.0 };
    std::atomic<int> recStartTsNum { 4 };
    /** Carries the take's blocks from the audio thread into recThumb on the recorder's thread. */
    ond::ThumbnailFeed thumbFeed { recThumb, thumbLock, thumbSamples, recorder.backgroundThread };

    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);
    juce::ThreadPool pool { 3 };

    juce::AudioParameterBool* stateRev = nullptr;
    std::atomic<bool> dawSync { false };
    std::atomic<bool> projectDirty { false };

private:
    void timerCallback() override;
    void renderPreview (juce::AudioBuffer<float>&);
    void readSettings();
    void setSessionToken (const juce::String& token);

    /** Keeps a session the service accepted: stored, confirmed and published. Pool thread. */
    void adoptSession (const juce::String& token, const ond::AuthClient::State& state);
    void restoreSession();
    void postAsync (std::function<void()> call);
    ond::AuthClient::Authorized authorizeOnce (const juce::String& kind);
    void trackRecording (const juce::AudioBuffer<float>&, bool moving, double seconds, double ppq, int numerator);
    void openTake();

    double lastPpq = -1e12;   // audio thread only
    int idleBlocks = 0;       // audio thread only
    juce::AudioBuffer<float> mixBuffer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OndalureAudioProcessor)
};
