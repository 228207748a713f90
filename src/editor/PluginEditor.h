#pragma once

#include "AboutOverlay.h"
#include "align/AlignCache.h"
#include "AlignPromptOverlay.h"
#include "CaptchaOverlay.h"
#include "ClickLabel.h"
#include "ConfirmOverlay.h"
#include "DragOutButton.h"
#include "IconButton.h"
#include "LiveSession.h"
#include "LNF.h"
#include "LoginOverlay.h"
#include "NetGlobe.h"
#include "NumberDragBox.h"
#include "ProcessorLink.h"
#include "ProgressRing.h"
#include "SignInFlow.h"
#include "workflows/AlignmentFlow.h"
#include "workflows/ExportFlow.h"
#include "workflows/GenerationFlow.h"
#include "workflows/PartsFlow.h"
#include "workflows/StemsFlow.h"
#include "workflows/WorkflowWindow.h"
#include "playback/WaveformDisplay.h"
#include "plugin/PluginProcessor.h"

#include <array>
#include <memory>

/** The plug-in window: a fixed 1080 x 700 component holding every control, the overlays and
    the header indicators. It owns the live state of the current part (`live`) and the
    workflows that work on it, and forwards its buttons to them; it is the workflows'
    WorkflowWindow. Everything that must outlive the window lives in the processor, which
    also runs the workflows' jobs. Driven by a 50 ms timer. Message thread only.

    The implementation is split by concern: PluginEditor.cpp (construction and callbacks),
    EditorTransport.cpp (record, play, seek, instrument choice), EditorLayout.cpp (layout and
    painting), EditorStatus.cpp (status line and header indicators), EditorGating.cpp (step
    gating and selection colours), EditorTimer.cpp (the tick), EditorOutOfCredits.cpp (the
    out-of-credit prompt), EditorAccount.cpp (sign-in, account display, header menu and about
    panel), EditorWorkflows.cpp (what the workflows ask of the window) and EditorLiveState.cpp
    (the copy of the live state into and out of a part, and the host's save and restore).
*/
class OndalureAudioProcessorEditor : public juce::AudioProcessorEditor,
                                     public ond::WorkflowWindow,
                                     private juce::Timer
{
public:
    explicit OndalureAudioProcessorEditor (OndalureAudioProcessor&);

    /** Builds the window on `link` instead of the processor's own recorder and account state. */
    OndalureAudioProcessorEditor (OndalureAudioProcessor&, std::unique_ptr<ond::ProcessorLink> link);

    ~OndalureAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    //==============================================================================
    static const std::array<const char*, 8> kInstruments;

    /** The name of the first instrument toggle that is on, else an empty string. */
    juce::String selectedInstrument() const override;

    /** The family of instrument `index` ("Guitar", "Piano", ...), empty for any other index. */
    static juce::String instrumentFamily (int index);

    /** "Play for Me", or "Play <instrument> for Me" once an instrument is picked. */
    void updateGenerateLabel() override;

    /** Whether any track of `player` is playing. */
    static bool anyPlaying (const ond::StemPlayer& player);

    /** The first track's next read position in seconds; 0 without a track or a known rate. */
    static double readPosition (const ond::StemPlayer& player);

    /** Store the recording / generated side's preview gain from its Mute and "-6 dB" toggles. */
    void applyRecPreviewGain();
    void applyGenPreviewGain();

    //==============================================================================
    // Status line, header indicators, gating (EditorStatus.cpp, EditorGating.cpp)

    /** Shows `text` in the header (accent colour when busy), shortened to 192 px with "…". */
    void setStatus (const juce::String& text, bool busy) override;

    /** Shows `text` busy and keeps it as the running job's step for the timer's elapsed time. */
    void showStage (const juce::String& text) override;

    /** Shows "ERROR" in red with `text` as the tooltip. */
    void setError (const juce::String& text) override;

    /** Sizes the status label to its text, right-aligned to `statusRight`. */
    void fitStatusLabel();

    /** Places the visible indicators right to left in the header and then the status label. */
    void layoutRings();

    /** Enables each step's controls from the account, busy flags, stem and recording. */
    void updateFlowGating() override;

    /** Whether version `slot` can be chosen with its Use Version button. */
    bool versionUsable (int slot) const;

    /** Colours of the version / upgrade buttons and the generated waveform for the shown stem. */
    void refreshSelectionVisuals() override;

    //==============================================================================
    // Pop-up menus

    /** Makes the menu windows added since `before` non-opaque with the hand cursor. */
    void fixMenuWindow (const juce::Array<juce::Component*>& before);

    /** Gives `c` and all its children the pointing-hand cursor. */
    static void setMenuCursorRecursive (juce::Component* c);

    //==============================================================================
    // What the workflows ask of the window (EditorWorkflows.cpp); the status and gating
    // calls above belong to it too.
    void updatePartLabel() override;
    void showSyncControls() override;
    void confirm (const juce::String& text, std::function<void()> action, const juce::String& buttonText) override;
    void showMenu (juce::PopupMenu menu, MenuAnchor anchor, std::function<void (int)> chosen) override;
    void stopTake() override;
    double takeSeconds() const override;
    void flashRecordButton() override;
    void pulseInstruments() override;
    CaptchaOverlay& captcha() override { return captchaOverlay; }
    AlignPromptOverlay& alignPrompt() override { return alignPromptOverlay; }
    ond::WaveformDisplay& recordingView() override { return recWave; }
    ond::WaveformDisplay& generatedView() override { return genWave; }
    juce::String style() const override;
    juce::String prompt() const override;
    double shiftMs() const override;
    double stretch() const override;
    void setShiftAndStretch (double shiftMs, double stretch) override;

    //==============================================================================
    // The live state of the shown part and its record (EditorLiveState.cpp)

    /** Snapshot of the live state into `s`; nothing when the host restored a project since
        the live state was loaded (it belongs to no restored part).
    */
    void saveLiveStateInto (OndalureAudioProcessor::UiSession& s) override;

    /** Makes `s` the live state: controls, recording side, aligned stem and generated view. */
    void loadLiveStateFrom (const OndalureAudioProcessor::UiSession& s) override;

    /** Empties the shown part and deletes its recording and its folder. */
    void clearLiveState() override;

    //==============================================================================
    // Sign-in and account (EditorAccount.cpp)
    void showHeaderMenu();
    void loginSubmitted (const juce::String& email, const juce::String& password);
    void startBrowserSignIn();
    void openRegisterPage();
    void openWebsite();
    void updateAuthUI();
    void probeLoginNetwork();
    void showAbout();

    /** Offers credits or an upgrade over the window when a job failed for lack of credits
        (HTTP 402 or the service's "insufficient credit" text). Returns true when the prompt
        was shown, so the caller shows no error of its own. Message thread.
    */
    bool showOutOfCreditsIfNeeded (int httpStatus, const juce::String& error) override;

    //==============================================================================
    OndalureAudioProcessor& processor;
    std::unique_ptr<ond::ProcessorLink> link;

    ond::LNF lnf;
    juce::TooltipWindow tooltipWindow { this };

    juce::Label titleLabel, versionLabel, statusLabel;
    IconButton prevPartButton { IconButton::prev, {} }, nextPartButton { IconButton::next, {} };
    ClickLabel partLabel;
    ProgressRing generateRing, stemRing;
    IconButton menuButton { IconButton::more, {} };
    LoginOverlay loginOverlay;
    SignInFlow signInFlow { processor, loginOverlay };
    CaptchaOverlay captchaOverlay;
    AlignPromptOverlay alignPromptOverlay;
    AboutOverlay aboutOverlay;
    ConfirmOverlay confirmOverlay;
    NetGlobe netGlobe;
    ond::WaveformDisplay recWave, genWave;
    juce::TextButton recMuteButton { "Mute" }, genMuteButton { "Mute" };
    juce::TextButton recHalfButton { "-6 dB" }, genHalfButton { "-6 dB" };
    juce::Label recInfoLabel;
    IconButton backButton { IconButton::back, {} }, forwardButton { IconButton::forward, {} };
    IconButton toStartButton { IconButton::toStart, {} }, playButton { IconButton::play, {} };
    IconButton recordButton { IconButton::record, {} };
    IconButton clearButton { IconButton::clear, "Clear" };
    NumberDragBox shiftBox, stretchBox;
    juce::OwnedArray<juce::ToggleButton> instrumentToggles;
    juce::ComboBox styleBox;
    juce::TextEditor promptEditor;
    juce::Label promptPlaceholder;
    juce::TextButton useVersion1Button { "Use Version 1" }, useVersion2Button { "Use Version 2" };
    juce::TextButton upgradeButton { "Upgrade Sound Quality (Max)" }, transposeButton { "Transpose to" };
    DragOutButton dragOutButton { "Drag into Track" };
    juce::TextButton generateButton { "Play for Me" };

    //==============================================================================
    // The live state of the current part and the workflows on it (declared after every
    // component they use; destroyed first, then the job scope, which drops their jobs)
    ond::LiveSession live;
    ond::JobRunner::Scope jobScope { processor.jobRunner, [this] (const juce::String& text) { setError (text); } };
    ond::WorkflowContext workflowContext { processor, *this, live, jobScope };
    ond::AlignmentFlow alignmentFlow { workflowContext };
    ond::StemsFlow stemsFlow { workflowContext, alignmentFlow };
    ond::GenerationFlow generationFlow { workflowContext, stemsFlow };
    ond::ExportFlow exportFlow { workflowContext, alignmentFlow };
    ond::PartsFlow partsFlow { workflowContext };

    // Attention effects and the timer's view of the selection (EditorTimer.cpp)
    int recordFlash = 0;
    bool instrumentPulseOn = false;
    float instrumentPulse = 0.0f;
    int instrumentPulseTicks = 0;
    bool pulseOn = false;
    int lastSelectionSource = -1;
    bool signedIn = false; ///< the account state last applied by updateAuthUI
    int shownRestore = 0;  ///< processor.stateRestores when the live state was last loaded

    //==============================================================================
    // Timer state (EditorTimer.cpp)
    int tickCount = 0;
    float pulsePhase = 0.0f;
    float generateRingShown = 0.0f, stemRingShown = 0.0f;
    bool lastAuthConfirmed = true;
    bool wasRecording = false;
    bool recordingFinishedPending = false;
    juce::int64 lastProcessCount = 0;
    int stallTicks = 0;
    bool statusIsError = false;
    juce::String stage; ///< the running generation's or upgrade's step, empty until one is named

    juce::Rectangle<int> headerStatusArea, recCard, genCard, instrumentsCard, styleCard, actionsArea, transportArea;
    int statusRight = 0;

    /** One 50 ms tick: polls the processor and the editor's flags and updates what is shown. */
    void timerCallback() override;

private:
    void buildHeader();
    void buildCards();
    void buildTransport();
    void buildBottomRow();
    void buildOverlays();
    void wireCallbacks();

    // Bodies of the transport and waveform callbacks (EditorTransport.cpp)
    void playPause();
    void seekBy (double deltaSeconds);
    void waveformSeek (int side, double seconds);
    void instrumentChanged();
    void recordPressed();

    // Steps of the live-state copy (EditorLiveState.cpp)
    void installStateCallbacks();
    void resetLiveState();
    void leaveSync();
    void loadRecording (const OndalureAudioProcessor::UiSession&);
    void showGeneratedSide (const OndalureAudioProcessor::UiSession&);
    void savePreviewButtonsInto (OndalureAudioProcessor::UiSession&) const;
    void loadPreviewButtonsFrom (const OndalureAudioProcessor::UiSession&);
    void saveChoicesInto (OndalureAudioProcessor::UiSession&) const;
    void loadChoicesFrom (const OndalureAudioProcessor::UiSession&);

    bool stemReady() const;
    bool hasUsableRecording() const;

    /** Shows `shown` with `full` as its tooltip; clears the error state. */
    void showStatus (const juce::String& shown, const juce::String& full, bool busy);

    /** Shows a running job's `step` and its `elapsed` time (m:ss), the step shortened first. */
    void showRunningStep (const juce::String& step, const juce::String& elapsed);

    // Timer steps (EditorTimer.cpp)
    void tickPulses();
    void tickRecordFlash();
    void tickInstrumentPulse();
    void tickRings();
    bool tickStall();
    void tickAuth();
    void tickStatus (bool stalled);
    void tickRecordingSafety();
    void tickSelectionAndTransport();
    void tickRecInfo();
    bool upgradeStemAtHand (int version) const;

    void layoutHeader (juce::Rectangle<int> content);
    void layoutCard (juce::Rectangle<int> card, ond::WaveformDisplay&, juce::Button& half, juce::Button& mute);
    void layoutTransport (juce::Rectangle<int> row, int contentRight);
    void layoutBottomRow (juce::Rectangle<int> row);
    void paintCaptions (juce::Graphics&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OndalureAudioProcessorEditor)
};
