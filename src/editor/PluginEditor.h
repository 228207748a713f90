#pragma once

#include "AboutOverlay.h"
#include "AlignPromptOverlay.h"
#include "CaptchaOverlay.h"
#include "ClickLabel.h"
#include "ConfirmOverlay.h"
#include "DragOutButton.h"
#include "IconButton.h"
#include "LNF.h"
#include "LoginOverlay.h"
#include "NetGlobe.h"
#include "NumberDragBox.h"
#include "plugin/ProcessorLink.h"
#include "ProgressRing.h"
#include "SignInFlow.h"
#include "engine/Engine.h"
#include "engine/Instruments.h"
#include "playback/WaveformDisplay.h"
#include "plugin/PluginProcessor.h"

#include <array>
#include <memory>

/** The plug-in window: a fixed 1080 x 700 component holding every control, the overlays and
    the header indicators. A view of the processor's engine: it attaches to it when it opens,
    shows the shown part's live state, forwards its buttons and controls to that part's
    workflows, and asks the questions they ask (the engine's WorkflowView). Closing it
    detaches it and cancels nothing. Driven by a 50 ms timer. Message thread only.

    The implementation is split by concern: PluginEditor.cpp (construction and callbacks),
    EditorTransport.cpp (record, play, seek, instrument choice), EditorLayout.cpp (layout and
    painting), EditorStatus.cpp (status line and header indicators), EditorGating.cpp (step
    gating and selection colours), EditorTimer.cpp (the tick), EditorOutOfCredits.cpp (the
    out-of-credit prompt), EditorAccount.cpp (sign-in, account display, header menu and about
    panel), EditorWorkflows.cpp (what the workflows ask of the window) and EditorLiveState.cpp
    (showing the shown part's state: controls, views, status line).
*/
class OndalureAudioProcessorEditor : public juce::AudioProcessorEditor,
                                     public ond::WorkflowView,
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
    // The engine and the part it shows

    ond::Engine& engine() const { return processor.engine(); }
    ond::PartWork& shownPart() const { return engine().shown(); }
    ond::LiveSession& live() const { return shownPart().live; }
    ond::GenerationFlow& generationFlow() const { return shownPart().generation; }
    ond::StemsFlow& stemsFlow() const { return shownPart().stems; }
    ond::AlignmentFlow& alignmentFlow() const { return shownPart().alignment; }
    ond::ExportFlow& exportFlow() const { return shownPart().exporter; }
    ond::PartsFlow& partsFlow() const { return shownPart().parts; }

    /** The shown part's chosen instrument, else an empty string. */
    juce::String selectedInstrument() const;

    /** "Play for Me", or "Play <instrument> for Me" once an instrument is picked. */
    void updateGenerateLabel() override;

    /** Whether any track of `player` is playing. */

    /** The first track's next read position in seconds; 0 without a track or a known rate. */
    static double readPosition (const ond::StemPlayer& player);

    /** Store the recording / generated side's preview gain from its Mute and "-6 dB" toggles
        (and the toggles into the shown part). */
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
    void showMenu (std::vector<MenuItem> items, MenuAnchor anchor, std::function<void (int)> chosen) override;
    void flashRecordButton() override;
    void pulseInstruments() override;
    void showCaptcha() override;
    void captchaFallbackToBrowser() override;
    void offerAlignment() override;
    void chooseExportFile (const juce::String& title, const juce::File& suggested,
                           std::function<void (const juce::File&)> chosen) override;

    //==============================================================================
    // The shown part (EditorLiveState.cpp)

    /** Shows the shown part whole: choices, preview toggles, both views, status line, gating. */
    void showPart() override;

    /** The lower view from the shown part's generated view state. */
    void showGeneratedView() override;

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

    /** Offers credits or an upgrade over the window for a job that failed for lack of
        credits (HTTP 402 or the service's "insufficient credit" text). Message thread.
    */
    void showOutOfCredits (int httpStatus, const juce::String& error) override;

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

    std::unique_ptr<juce::FileChooser> fileChooser;

    // Attention effects and the timer's view of the selection (EditorTimer.cpp)
    int recordFlash = 0;
    bool instrumentPulseOn = false;
    float instrumentPulse = 0.0f;
    int instrumentPulseTicks = 0;
    bool pulseOn = false;
    int lastSelectionSource = -1;
    bool signedIn = false; ///< the account state last applied by updateAuthUI

    //==============================================================================
    // Timer state (EditorTimer.cpp)
    int tickCount = 0;
    float pulsePhase = 0.0f;
    float generateRingShown = 0.0f, stemRingShown = 0.0f;
    bool lastAuthConfirmed = true;
    juce::int64 lastProcessCount = 0;
    int stallTicks = 0;
    bool statusIsError = false;
    int shownGeneratedRevision = -1; ///< the generated view's revision last drawn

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

    // Steps of showing the part (EditorLiveState.cpp)
    void showChoices();
    void showPreviewButtons();
    void showStatusLine();
    /** Takes the style box's and the prompt editor's text into the shown part. */
    void choicesChanged();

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
    void tickRecordButton();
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
