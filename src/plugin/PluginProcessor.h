#pragma once

#include "account/AccountSession.h"
#include "account/JobAuthoriser.h"
#include "account/RemoteConfigFetcher.h"
#include "account/ServiceAddresses.h"
#include "plugin/AudioRecorder.h"
#include "plugin/DawStemSlots.h"
#include "plugin/JobRunner.h"
#include "plugin/PreviewFollower.h"
#include "plugin/ProcessorLink.h"
#include "plugin/TakeWatch.h"
#include "plugin/ProjectStateWriter.h"
#include "plugin/ThumbnailFeed.h"
#include "plugin/UiSession.h"
#include "playback/StemPlayer.h"
#include "engine/Engine.h"
#include "engine/EngineHost.h"
#include "stems/StemJobHost.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace ondtest
{
struct ProcessorInternals;
}

/** The plug-in object the host creates: owns the parts, the instance folder, the two
    preview players, the recording thumbnail, the user settings, the worker pool and the
    account (session, job authorisation, remote configuration), and renders the audio
    callback. Its data is its own: the engine reaches it through EngineHost, the window
    through the named operations below, and the processor reaches the window only through
    the listeners it sets. Stem-server jobs run against it as their host.
*/
class OndalureAudioProcessor : public juce::AudioProcessor,
                               public ond::EngineHost,
                               private juce::Timer
{
public:
    using UiSession = ond::UiSession;

    /** Talks to the services at `addresses`: the built-in ones unless a test hands in its own. */
    explicit OndalureAudioProcessor (const ond::ServiceAddresses& addresses = {});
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

    /** The host track's name as the host last reported it (empty when unknown). Message thread. */
    juce::String getTrackName() const override { return trackName; }

    //==============================================================================
    // Parts and the instance folder (message thread unless stated)

    /** The instance folder, created on every call. Any thread. */
    juce::File instanceDir() const override;

    /** The recording file of part n: instanceDir()/recording_p<n>.ogg. Any thread. */
    juce::File partRecordingFile (int n) const override;

    /** The folder of part n's own files: instanceDir()/p<n> (not created). Any thread. */
    juce::File partFolder (int n) const override;

    /** Deletes the instance folder's audio files that no part references and that are not in
        `inUse` (files the window's renders write or hold ready, such as a staged drag file).
    */
    void gcInstanceDir (const juce::Array<juce::File>& inUse = {});

    //==============================================================================
    // Preview control (message thread)

    /** Enters or leaves the sync-compare preview of recording and generated side. */
    void setSyncMode (bool on, bool startPlayback) override;

    /** Leaves the sync-compare preview: both players stop. */
    void leaveSync() override;

    /** Loads the current recording into recPlayer once. */
    void prepareRecordingPlayback() override;

    /** Makes `file` the generated-side preview, optionally starting it. */
    void selectGenerated (const juce::File& file, bool play) override;

    /** Moves the preview position; clamped to 0 and to each player's length. */
    void seekPlayback (double seconds);

    /** Stores the "stemPrepSeconds" setting, clamped to 5 ... 600. */
    void setStemPrepSeconds (double seconds) override;

    //==============================================================================
    // Recording (message thread)

    /** The Record button: stops a take that is armed or recording; otherwise deletes the
        current part's recording and, when signed in, opens a new take that starts with the
        first block in which the host transport moves (at once in the standalone wrapper).
        A take whose file cannot be opened is not armed: the result says why for the user
        (empty when nothing went wrong). The caller resets its own view of the recording
        waveform.
    */
    juce::String pressRecord();

    /** Ends an armed or running take, as the host's stop does: the file is closed whole and
        the current part receives the take at its next save.
    */
    void stopTake() override;

    /** The current take's length in seconds: the recorder's count, else the recording
        thumbnail's when the recorder's last take is another part's.
    */
    double takeSeconds() const override;

    /** Points the recording thumbnail at `recordingFile` when that is an existing file. */
    void loadRecordThumbFromFile();

    /** Closes a take that the host's transport or a failed disk write has ended, if any.
        Any thread: closing is safe against the message thread's own stop.
    */
    void finishStoppedTake();

    //==============================================================================
    // The recording side of the current part: the processor owns the take (its file and
    // start values) and keeps the part's record of it current (message thread)

    /** Copies the take into `s`: `recordingFile`, the start values and `hasRec`; a usable
        take also makes `s` valid.
    */
    void storeRecordingInto (UiSession& s) const override;

    /** Makes `s`'s take the processor's and reloads the recording thumbnail from its file.
        Does nothing while a take is open: that take is newer than any record.
    */
    void loadRecordingFrom (const UiSession& s) override;

    /** Writes the take into the current part when a take is open or has changed since the
        part last received it, so a save stores the take whether or not a window is open.
    */
    void keepPartRecordingCurrent() override;

    //==============================================================================
    // Host-synced stems (message thread)

    /** Opens `file` on the pool as part `partIndex`'s slot (ond::openStemForHost), played
        from host time `startSec`; a missing file clears the slot instead. Returns at once.
    */
    void setDawStem (int partIndex, const juce::File& file, double startSec) override;

    /** Removes part `partIndex`'s slot; decodes still running are dropped. */
    void clearDawStem (int partIndex) override;

    /** Frees every slot and queues a decode for each part with an aligned or adjusted stem,
        made again first where only its source is there. Also run after a restore. */
    void rebuildDawStems() override;

    /** Switches host-synced playback ("Sync DAW playback") and stores it as the "dawSync" setting. */
    void setDawSync (bool on);

    //==============================================================================
    // Notifications

    /** Runs onStateChanged on the message thread while the processor lives. Any thread. */
    void notifyStateChanged() override;

    /** Shows `text` as an error on the shown part's status line (and in its window when
        one is open): how background work that failed says so. Any thread.
    */
    void reportFailure (const juce::String& text);

    /** Tells the host the project has unsaved changes, once until the next save or restore.
        Only acts on the message thread.
    */
    void markProjectDirty() override;

    //==============================================================================
    // The rest of what the engine asks of its host (see ond::EngineHost)
    std::vector<UiSession>& partRecords() override { return parts; }
    int currentPart() const override { return currentPartIdx; }
    void setCurrentPart (int index) override { currentPartIdx = index; }
    int restoreCount() const override { return stateRestores.load(); }
    ond::JobRunner& partJobs() override { return jobRunner; }
    juce::File takeFile() const override { return recordingFile; }
    double takeStartSec() const override { return recStartSec.load(); }
    bool takeOpen() const override { return recorder.recording || armed; }
    void deleteTake (int n) override;
    ond::StemPlayer& recordingPlayer() override { return recPlayer; }
    ond::StemPlayer& generatedPlayer() override { return genPlayer; }
    bool previewInSync() const override { return inSync.load(); }
    int previewSource() const override { return playSource.load(); }
    void setPreviewSource (int source) override { playSource = source; }
    void choosePreviewSide (int side) override;
    void setPreviewPlaying (bool playing) override { previewPlaying = playing; }
    bool signedIn() const override { return loggedIn.load(); }
    bool serviceConfirmed() const override { return authConfirmed.load(); }
    void refreshAccount() override;
    juce::PropertiesFile& userSettings() override { return *appProperties.getUserSettings(); }

    //==============================================================================
    // Account: the session, job authorisation and remote configuration live in `account`,
    // `jobs` and `remoteConfig`; these forward to them.
    using AuthInfo = ond::AuthInfo;
    using AuthCallback = ond::AccountSession::Callback;

    /** Signs in with e-mail and password; `done` runs later on the message thread. Message thread. */
    void login (const juce::String& email, const juce::String& password, AuthCallback done);

    /** Signs in with a session token from the browser sign-in; like login. Message thread. */
    void loginWithSession (const juce::String& token, AuthCallback done);

    /** Signs out on the service and forgets the stored session. Returns at once. Any thread. */
    void logout();

    /** Queues one heartbeat that confirms the session and refreshes the account. Any thread. */
    void doHeartbeat();

    /** Publishes the account to the editor and runs onAuthChanged on the message thread. Any thread. */
    void publishAuth (bool isLoggedIn, const ond::AuthClient::State* state);

    /** A copy of the published account. Any thread; never waits for the network. */
    AuthInfo getAuthInfo() const override;

    /** One tick of the 3000 ms timer: a heartbeat on every 20th while a session is held. Message thread. */
    void heartbeatTick();

    /** Authorises a paid job (see ond::JobAuthoriser). Worker threads only: it blocks. */
    ond::AuthClient::Authorized authorizeJobRetry (const juce::String& kind) override;

    /** Withdraws an authorised job whose work failed. Worker threads only: it blocks. */
    void cancelJob (const juce::String& jobToken) override;

    /** Sets authConfirmed from a stem-server request. Any thread. */
    void setServiceReachable (bool reachable) override;

    /** The clock of the job waits (jobs.clock). */
    ond::Clock& jobClock() override;

    /** Queues the one fetch of the configuration page: this processor's, or `page`. Any thread. */
    void fetchRemoteConfig();
    void fetchRemoteConfig (const juce::URL& page);

    /** The website's address without a trailing "/". Message thread. */
    juce::String getWebsiteUrl() const;

    /** A session is held (signed in, or a stored session not yet confirmed). Any thread. */
    bool holdsSession() const { return hasSession.load(); }

    //==============================================================================
    // What the window shows and sets (message thread unless stated)

    /** The work of the parts, below any window. */
    ond::Engine& engine() { return *work; }

    /** Runs `listener` on the message thread whenever the account changes (null: nobody). */
    void setAuthListener (std::function<void()> listener) { onAuthChanged = std::move (listener); }

    /** Runs `listener` on the message thread after notifyStateChanged (null: nobody). */
    void setStateListener (std::function<void()> listener) { onStateChanged = std::move (listener); }

    /** Stops both preview players, as when the window goes away. */
    void stopPreview();

    /** The play/pause button: starts the preview's players (both while in sync, else the
        chosen side's) or stops them when one plays. A side with nothing to play stays still.
    */
    void playPausePreview();

    /** Whether a preview was started and one of the players still plays. Any thread. */
    bool isPreviewPlaying() const { return previewPlaying.load(); }

    /** The recording's waveform, filled by the audio thread's take. Lock thumbnailLock() to read it. */
    juce::AudioThumbnail& recordingThumbnail() { return recThumb; }
    juce::CriticalSection& thumbnailLock() { return thumbLock; }

    /** How many audio blocks the host has asked for: the window sees whether audio flows. Any thread. */
    juce::int64 processedBlocks() const { return processCount.load(); }

    /** "Sync DAW playback" is on. Any thread. */
    bool isDawSyncOn() const { return dawSync.load(); }

private:
    friend class ond::ProcessorLink;
    friend struct ::ondtest::ProcessorInternals;

    std::function<void()> onAuthChanged, onStateChanged;

    juce::ApplicationProperties appProperties;

    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);
    juce::ThreadPool pool { 3 };

    ond::AccountSession account { pool, appProperties, alive, [this] { if (onAuthChanged) onAuthChanged(); } };
    ond::JobAuthoriser jobs { account, alive };
    ond::RemoteConfigFetcher remoteConfig;

    /** Runs the parts' jobs. */
    ond::JobRunner jobRunner { *this };

    // The account's state, read and set by the window and the jobs under the names it had here.
    std::atomic<bool>& loggedIn = account.loggedIn;
    std::atomic<bool>& authConfirmed = account.authConfirmed;
    std::atomic<bool>& hasSession = account.hasSession;

    ond::AudioRecorder recorder;
    ond::StemPlayer recPlayer, genPlayer;
    std::atomic<int> playSource { 0 };   ///< 0 recording is the preview source, 1 generated side
    std::atomic<bool> inSync { false };
    std::atomic<juce::int64> lastProcessMs { 0 };

    ond::DawStemSlots dawStems; ///< installed by the pool, played by the audio thread

    std::vector<UiSession> parts { UiSession() };
    int currentPartIdx = 0;

    /** The work of the parts, below any window; built last, ended first. Message thread. */
    std::unique_ptr<ond::Engine> work;

    /** Counts the host's restores of a project (setStateInformation). A window whose live
        state was loaded before the latest restore holds nothing of the restored parts and
        must neither save it into them nor clean up their files. Any thread.
    */
    std::atomic<int> stateRestores { 0 };
    juce::String instanceId;
    juce::File recordingFile;

    std::atomic<double> sampleRate { 44100.0 };
    juce::CriticalSection thumbLock;
    std::atomic<bool> previewPlaying { false }; ///< set when a preview starts; cleared once neither player plays
    bool recPlaybackLoaded = false;

    // Built before recThumb, which keeps references to both.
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

    juce::AudioParameterBool* stateRev = nullptr;
    std::atomic<bool> dawSync { false };

    /** The most a saved state holds beyond the takes (ond::kStateBudgetBytes; tests lower it). Message thread. */
    juce::int64 stateBudgetBytes = ond::kStateBudgetBytes;
    std::atomic<bool> projectDirty { false };

    void timerCallback() override;
    void renderPreview (juce::AudioBuffer<float>&);
    void readSettings();
    void trackRecording (const juce::AudioBuffer<float>&, bool moving, double seconds, double ppq, int numerator);
    bool openTake (juce::String& error);
    void redecodeDawStems();

    /** Waits, at most 30 s, until no host-synced stem is decoding. Audio thread, and only
        while the host renders offline: a realtime callback never waits.
    */
    void awaitDawStemDecodes();

    /** Records the request for part `partIndex`'s slot (`requested`, from `startSec`) and
        decodes the file `fileToDecode` returns, on the pool. */
    void decodeDawStem (int partIndex, const juce::File& requested, double startSec,
                        std::function<juce::File()> fileToDecode);

    ond::PreviewFollower previewFollower { previewPlaying, recPlayer, genPlayer };

    /** Carries the take's blocks from the audio thread into recThumb on the recorder's thread. */
    ond::ThumbnailFeed thumbFeed { recThumb, thumbLock, thumbSamples, recorder.backgroundThread };

    const juce::URL configPage;
    juce::String trackName;
    juce::CriticalSection dawStemRequestLock;           ///< guards the two below; never the audio thread
    std::map<int, ond::DawStemRequest> dawStemRequests; ///< per part
    juce::int64 dawStemTickets = 0;                     ///< the last ticket handed out
    std::atomic<int> dawStemDecodesRunning { 0 };       ///< decodes queued or running on the pool
    double lastPpq = -1e12;   // audio thread only
    int idleBlocks = 0;       // audio thread only
    bool partRecordingStale = false; ///< the take changed since the current part received it
    int filesLeftOutOfSave = 0;      ///< by the last save; message thread
    juce::AudioBuffer<float> mixBuffer;

    /** The take's safety checks, window or not. Built last, so everything they reach is there. */
    ond::ProcessorLink takeLink { *this };
    ond::TakeWatch takeWatch { takeLink, [this] { return lastProcessMs.load(); }, takeReports() };
    ond::TakeWatch::Reports takeReports();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OndalureAudioProcessor)
};
