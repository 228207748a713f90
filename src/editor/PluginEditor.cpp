/*
 * Builds the plug-in window and ties its controls to the processor and to the flow objects that do
 * the work. The constructor runs the build steps in order, brings the part's recording up to date,
 * adds the overlays, sizes the window, attaches to the engine and shows the current part. The
 * destructor undoes these links before the members go, so no callback reaches a half-destroyed
 * editor. Most controls hold no logic of their own: their lambdas store into live() or forward to
 * partsFlow, alignmentFlow, generationFlow, stemsFlow or exportFlow. A 50 ms timer starts last.
 */
#include "PluginEditor.h"

#include "BinaryData.h"
#include "core/Palette.h"
#include "plugin/InstanceFiles.h"

namespace
{
// Entries of the style box; item ids are index + 1, so Pop is id 1 and the default selection.
const char* const kStyles[] = { "Pop", "Rock", "Jazz", "Blues", "Classical", "Electronic", "Hip-Hop",
                                "R&B / Soul", "Country", "Folk", "Metal", "Punk", "Reggae", "Latin",
                                "Bossa Nova", "Funk", "Gospel", "New Age", "Ambient", "Cinematic", "Lo-Fi",
                                "Synthwave", "Drum & Bass", "House", "Techno" };

// 10^(-6/20) ≈ 0.501.
constexpr float halfGain = 0.5011872f; // -6 dB

// Shared setup of the mute and half buttons: each toggles on click and shows `on` while set.
void setUpToggle (juce::TextButton& b, juce::Colour on, juce::Colour textOff, juce::Colour textOn)
{
    b.setClickingTogglesState (true);
    b.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    b.setColour (juce::TextButton::buttonColourId, ond::white (0x29));
    b.setColour (juce::TextButton::buttonOnColourId, on);
    b.setColour (juce::TextButton::textColourOffId, textOff);
    b.setColour (juce::TextButton::textColourOnId, textOn);
}

void setUpLabel (juce::Label& l, const juce::String& text, juce::Font f, juce::Colour c, juce::Justification j)
{
    l.setText (text, juce::dontSendNotification);
    l.setFont (f);
    l.setColour (juce::Label::textColourId, c);
    l.setJustificationType (j);
}

} // namespace



// Delegates to the second constructor with a link built on this processor.
OndalureAudioProcessorEditor::OndalureAudioProcessorEditor (OndalureAudioProcessor& p)
    : OndalureAudioProcessorEditor (p, std::make_unique<ond::ProcessorLink> (p))
{
}

OndalureAudioProcessorEditor::OndalureAudioProcessorEditor (OndalureAudioProcessor& p,
                                                            std::unique_ptr<ond::ProcessorLink> l)
    : AudioProcessorEditor (p), processor (p), link (std::move (l))
{
    // Cleared again in the destructor, since lnf is a member that is destroyed with the editor.
    setLookAndFeel (&lnf);

    buildHeader();
    wireCallbacks();
    buildCards();
    buildTransport();
    buildBottomRow();

    // The thumbnail is only loaded when the take file is usable.
    if (hasUsableRecording())
        link->loadRecordThumbFromFile();

    // A take made while the window was closed is newer than the part's record.
    processor.keepPartRecordingCurrent();
    link->rebuildDawStems();
    buildOverlays();
    setSize (1080, 700);

    // Attached before showPart and detached in the destructor before the auth listener is cleared.
    engine().attach (*this);
    showPart();

    updateAuthUI();
    // A heartbeat is only sent when the processor already holds a session.
    if (processor.holdsSession())
        link->doHeartbeat();

    // Started last, once every child and overlay is set up.
    startTimer (50);
}

OndalureAudioProcessorEditor::~OndalureAudioProcessorEditor()
{
    // The sign-in is cancelled and the timer stopped first, so neither calls into the editor while
    // its links are undone.
    signInFlow.cancel();
    stopTimer();
    engine().detach (*this);
    // The listener captures this editor and the processor outlives it, so the listener must be
    // unset here.
    processor.setAuthListener (nullptr);
    processor.stopPreview();

    // The waveform holds a pointer to the processor's thumbnail; it is dropped before the editor
    // goes.
    recWave.setExternalThumb (nullptr);
    setLookAndFeel (nullptr);
}

//==============================================================================
void OndalureAudioProcessorEditor::buildHeader()
{
    setUpLabel (titleLabel, "ondalure", ond::font (33.0f, 1), ond::text, juce::Justification::bottomLeft);
    setUpLabel (versionLabel, "v" + juce::String (JucePlugin_VersionString), ond::font (11.0f),
                ond::white (0xd9), juce::Justification::bottomLeft);
    statusLabel.setFont (ond::font (13.0f));
    statusLabel.setJustificationType (juce::Justification::centredRight);
    setStatus ("Not connected", false);

    // Both rings are added hidden; their letters match the G and S targets of RingTargets.
    generateRing.label = "G";
    generateRing.colour = ond::accent;
    stemRing.label = "S";
    stemRing.colour = juce::Colour (0xFFFFC24D);
    addChildComponent (generateRing);
    addChildComponent (stemRing);

    addAndMakeVisible (titleLabel);
    addAndMakeVisible (versionLabel);
    addAndMakeVisible (statusLabel);
}

void OndalureAudioProcessorEditor::wireCallbacks()
{
    menuButton.onClick = [this] { showHeaderMenu(); };
    // Part 0 has no previous part, so the click does nothing there.
    prevPartButton.onClick = [this]
    {
        if (processor.currentPart() > 0)
            partsFlow().switchToPart (processor.currentPart() - 1);
    };
    nextPartButton.onClick = [this] { partsFlow().nextOrNewPart(); };
    partLabel.onDoubleClick = [this] { partsFlow().showPartList(); };
    recHalfButton.onClick = [this] { applyRecPreviewGain(); };
    genHalfButton.onClick = [this] { applyGenPreviewGain(); };
    recMuteButton.onClick = [this] { applyRecPreviewGain(); };
    genMuteButton.onClick = [this] { applyGenPreviewGain(); };
    // Drags and typing only preview the correction; the aligned stem is rendered again on commit,
    // when a drag ends or a typed value is accepted.
    shiftBox.onCommit = [this] (double) { alignmentFlow().reRenderAligned(); };
    stretchBox.onCommit = [this] (double) { alignmentFlow().reRenderAligned(); };
    shiftBox.onChange = [this] (double ms)
    {
        // The part's value is updated on every change, before the preview is asked for.
        live().offsetMs = ms;
        alignmentFlow().previewAdjustment();
    };
    stretchBox.onChange = [this] (double factor)
    {
        live().stretch = factor;
        alignmentFlow().previewAdjustment();
    };
    recordButton.onClick = [this] { recordPressed(); };
    playButton.onClick = [this] { playPause(); };
    toStartButton.onClick = [this] { processor.seekPlayback (0.0); };
    backButton.onClick = [this] { seekBy (-5.0); };
    forwardButton.onClick = [this] { seekBy (5.0); };
    clearButton.onClick = [this] { partsFlow().confirmClearPart(); };
    // 0 marks the recorded side, 1 the generated side.
    recWave.onSeek = [this] (double t) { waveformSeek (0, t); };
    genWave.onSeek = [this] (double t) { waveformSeek (1, t); };
    promptEditor.onTextChange = [this] { choicesChanged(); };
    styleBox.onChange = [this] { choicesChanged(); };
    generateButton.onClick = [this]
    {
        choicesChanged(); // the prompt editor tells of its last keystrokes later
        generationFlow().generateClicked();
    };
    upgradeButton.onClick = [this] { stemsFlow().onUpgradeQuality(); };
    useVersion1Button.onClick = [this] { generationFlow().toggleGen (0); };
    useVersion2Button.onClick = [this] { generationFlow().toggleGen (1); };
    transposeButton.onClick = [this] { stemsFlow().onTranspose(); };
    dragOutButton.onClick = [this] { exportFlow().exportStem(); };
    dragOutButton.getFileToDrag = [this] { return exportFlow().dragOutFile(); };
}

void OndalureAudioProcessorEditor::buildCards()
{
    prevPartButton.iconScale = 0.9f;
    nextPartButton.iconScale = 0.9f;
    setUpLabel (partLabel, "Part 1", ond::font (15.0f, 1), ond::text, juce::Justification::centred);
    partLabel.setTooltip ("Double-click to switch parts");
    menuButton.circle = true;
    menuButton.iconScale = 1.0f;
    prevPartButton.setTitle ("Previous part");
    nextPartButton.setTitle ("Next part");
    menuButton.setTitle ("Menu");

    // The recorded waveform draws from the processor's thumbnail; the pointer is cleared in the
    // destructor.
    recWave.setExternalThumb (&processor.recordingThumbnail());
    recWave.repaint();
    genWave.placeholder = "Pick Use Version 1 / 2 to preview here";

    // Mute lights red with white text; half lights in the accent colour with dark text.
    for (auto* b : { &recMuteButton, &genMuteButton })
        setUpToggle (*b, juce::Colour (0xFFFF4D4F), ond::textDim, juce::Colours::white);

    for (auto* b : { &recHalfButton, &genHalfButton })
        setUpToggle (*b, ond::accent.withAlpha ((juce::uint8) 0xd9), ond::textDim, ond::accentDk);

    for (auto* c : std::initializer_list<juce::Component*> { &prevPartButton, &partLabel, &nextPartButton, &menuButton,
                                                             &recWave, &genWave, &recMuteButton, &recHalfButton,
                                                             &genMuteButton, &genHalfButton })
        addAndMakeVisible (c);
}

void OndalureAudioProcessorEditor::buildTransport()
{
    setUpLabel (recInfoLabel, {}, ond::font (12.0f), ond::textDim, juce::Justification::centredLeft);

    for (auto* b : { &backButton, &forwardButton, &toStartButton, &playButton })
        b->iconScale = 0.85f;

    backButton.roundLeft = true;
    backButton.cornerRadius = 9.0f;
    recordButton.colour = juce::Colour (0xFFFF4D4F);
    recordButton.iconScale = 0.85f;
    recordButton.roundRight = true;
    recordButton.cornerRadius = 9.0f;
    clearButton.pill = true;
    clearButton.iconScale = 0.78f;

    // Icons have no text: screen readers (and test robots) find them by these titles.
    backButton.setTitle ("Back");
    forwardButton.setTitle ("Forward");
    toStartButton.setTitle ("To start");
    playButton.setTitle ("Play");
    recordButton.setTitle ("Record");

    shiftBox.label = "Shift";
    shiftBox.suffix = " ms";
    // Shift takes whole milliseconds within ±9999, one per pixel dragged; decimals 0 makes the box
    // print a rounded integer.
    shiftBox.minValue = -9999.0;
    shiftBox.maxValue = 9999.0;
    shiftBox.step = 1.0;
    shiftBox.decimals = 0;
    shiftBox.perPixel = 1.0;
    // value is written directly, not through setValue, so no onChange fires during construction.
    shiftBox.value = 0.0;

    stretchBox.label = "Stretch";
    stretchBox.suffix = "x";
    // Stretch takes a factor from 0.5 to 2 in steps of 0.001, with 0.001 per pixel, so a 100-pixel
    // drag up from 1.000 gives 1.100.
    stretchBox.minValue = 0.5;
    stretchBox.maxValue = 2.0;
    stretchBox.step = 0.001;
    stretchBox.decimals = 3;
    stretchBox.perPixel = 0.001;
    stretchBox.value = 1.0;

    for (auto* c : std::initializer_list<juce::Component*> { &recInfoLabel, &backButton, &forwardButton, &toStartButton,
                                                             &playButton, &recordButton, &clearButton })
        addAndMakeVisible (c);

    // Added hidden; showSyncControls shows them only while the preview is in sync, in place of the
    // clear button.
    addChildComponent (shiftBox);
    addChildComponent (stretchBox);
}

void OndalureAudioProcessorEditor::buildBottomRow()
{
    // One toggle per instrument, all in radio group 100, so choosing one clears the others.
    for (int i = 0; i < (int) ond::kInstruments.size(); ++i)
    {
        auto* toggle = instrumentToggles.add (new juce::ToggleButton (ond::kInstruments[(size_t) i]));
        toggle->setRadioGroupId (100);
        toggle->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        toggle->onClick = [this] { instrumentChanged(); };
        addAndMakeVisible (toggle);
    }

    for (int i = 0; i < (int) std::size (kStyles); ++i)
        styleBox.addItem (kStyles[i], i + 1);

    // dontSendNotification keeps choicesChanged from running during construction.
    styleBox.setSelectedId (1, juce::dontSendNotification);
    styleBox.setMouseCursor (juce::MouseCursor::PointingHandCursor);

    promptEditor.setMultiLine (true, true);
    promptEditor.setReturnKeyStartsNewLine (true);
    promptEditor.setFont (ond::font (14.0f));
    setUpLabel (promptPlaceholder,
                "Describe the sound you want, e.g. bright modern pop, warm electric guitar, tight drums...",
                ond::font (14.0f), ond::textDim, juce::Justification::topLeft);
    promptPlaceholder.setMinimumHorizontalScale (1.0f);
    // The placeholder lets clicks through to the prompt editor beneath it.
    promptPlaceholder.setInterceptsMouseClicks (false, false);

    generateButton.setColour (juce::TextButton::buttonColourId, ond::accent);
    generateButton.setColour (juce::TextButton::textColourOffId, ond::accentDk);

    for (auto* b : std::initializer_list<juce::Button*> { &useVersion1Button, &useVersion2Button, &upgradeButton,
                                                          &transposeButton, &dragOutButton, &generateButton })
        b->setMouseCursor (juce::MouseCursor::PointingHandCursor);

    for (auto* c : std::initializer_list<juce::Component*> { &styleBox, &promptEditor, &promptPlaceholder,
                                                             &useVersion1Button, &useVersion2Button, &upgradeButton,
                                                             &transposeButton, &dragOutButton, &generateButton })
        addAndMakeVisible (c);
}

void OndalureAudioProcessorEditor::buildOverlays()
{
    aboutOverlay.onClose = [this] { aboutOverlay.setVisible (false); };
    alignPromptOverlay.onChoice = [this] (bool autoAlign) { alignmentFlow().alignPromptChosen (autoAlign); };
    loginOverlay.onSubmit = [this] (const juce::String& email, const juce::String& password)
    { loginSubmitted (email, password); };
    loginOverlay.onGoogle = [this] { startBrowserSignIn(); };
    loginOverlay.onSignUp = [this] { openRegisterPage(); };
    loginOverlay.onGlobeClick = [this] { openWebsite(); };
    processor.setAuthListener ([this] { updateAuthUI(); });
    // Both overlays share one runner that hands their jobs to the engine's account job queue; the
    // runner captures the processor, not the editor.
    loginOverlay.runInBackground = aboutOverlay.runInBackground = [&p = processor] (ond::BackgroundWork work)
    {
        p.engine().runAccountJob (std::move (work));
    };
    captchaOverlay.onCancel = [this] { generationFlow().cancelCaptcha(); };
    captchaOverlay.onBrowserOpened = [this] { generationFlow().captchaOpenedInBrowser(); };

    // The logo is read from the resources compiled into BinaryData.
    aboutOverlay.logo = juce::ImageCache::getFromMemory (BinaryData::app_logo_png, BinaryData::app_logo_pngSize);
    aboutOverlay.versionText = "Version " + juce::String (JucePlugin_VersionString);

    // The overlays are added hidden and after all other children, so each sits in front of the
    // controls when shown; captchaOverlay is added last and sits frontmost.
    for (auto* c : std::initializer_list<juce::Component*> { &confirmOverlay, &netGlobe, &aboutOverlay,
                                                             &alignPromptOverlay, &loginOverlay, &captchaOverlay })
        addChildComponent (c);
}

//==============================================================================
juce::String OndalureAudioProcessorEditor::selectedInstrument() const
{
    return live().instrument();
}

void OndalureAudioProcessorEditor::updateGenerateLabel()
{
    const auto instrument = selectedInstrument();
    // For example, Drums gives "Play Drums for Me"; no instrument gives "Play for Me".
    const auto text = instrument.isEmpty() ? juce::String ("Play for Me") : "Play " + instrument + " for Me";

    if (generateButton.getButtonText() != text)
        generateButton.setButtonText (text);
}

void OndalureAudioProcessorEditor::applyRecPreviewGain()
{
    live().recMuted = recMuteButton.getToggleState();
    live().recAttenuated = recHalfButton.getToggleState();
    // Mute wins over half: muted gives 0, otherwise half gives about 0.501, otherwise 1. The
    // toggle states are stored in the part first.
    processor.recordingPlayer().gain = live().recMuted ? 0.0f : live().recAttenuated ? halfGain : 1.0f;
}

void OndalureAudioProcessorEditor::applyGenPreviewGain()
{
    live().genMuted = genMuteButton.getToggleState();
    live().genAttenuated = genHalfButton.getToggleState();
    processor.generatedPlayer().gain = live().genMuted ? 0.0f : live().genAttenuated ? halfGain : 1.0f;
}

bool OndalureAudioProcessorEditor::stemReady() const
{
    // Ready when the preview is in sync, or when a stem of a version is shown (genSource 3) and
    // its file still exists on disk.
    return processor.previewInSync() || (live().genSource == 3 && live().loadedStemFile.existsAsFile());
}

bool OndalureAudioProcessorEditor::hasUsableRecording() const
{
    return ond::isUsableRecording (processor.takeFile());
}

void OndalureAudioProcessorEditor::showSyncControls()
{
    // Sync swaps the clear button for the Shift and Stretch boxes.
    const bool sync = processor.previewInSync();
    clearButton.setVisible (! sync);
    shiftBox.setVisible (sync);
    stretchBox.setVisible (sync);

    // The boxes show the part's correction without reporting it back as an edit.
    shiftBox.value = live().offsetMs;
    stretchBox.value = live().stretch;
    // Writing value directly does not repaint, so both boxes are repainted here.
    shiftBox.repaint();
    stretchBox.repaint();
}
