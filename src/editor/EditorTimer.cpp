// The window's 50 ms tick: it polls the processor and the editor's flags and updates only
// what changed, so an idle tick allocates nothing and repaints nothing.

#include "PluginEditor.h"

#include "core/Palette.h"
#include "core/StemKey.h"

#include <cmath>
#include <cstdio>

namespace
{
/** Whole seconds since the millisecond-counter value `startMs`, as m:ss. */
juce::String elapsedSince (juce::int64 startMs)
{
    // A counter value before startMs clamps to 0 seconds. For example, 125000 ms gives "2:05".
    const auto seconds = juce::jmax ((juce::int64) 0, ((juce::int64) juce::Time::getMillisecondCounter() - startMs) / 1000);
    return juce::String (seconds / 60) + ":" + juce::String (seconds % 60).paddedLeft ('0', 2);
}

/** Replaces a label's text and colour only when they differ; `text` lives on the caller's stack. */
void showText (juce::Label& label, const char* text, juce::Colour colour)
{
    // Comparing first skips setText on ticks where the text is unchanged; the colour is set every
    // time.
    if (label.getText() != text)
        label.setText (juce::String (juce::CharPointer_UTF8 (text)), juce::dontSendNotification);

    label.setColour (juce::Label::textColourId, colour);
}

/** Sets a button's icon when it changed and repaints it. */
void showIcon (IconButton& button, IconButton::Icon icon)
{
    if (button.icon == icon)
        return;

    button.icon = icon;
    button.repaint();
}

/** Moves a waveform cursor, repainting only when it moved. */
void moveCursor (ond::WaveformDisplay& wave, double seconds)
{
    // Exact comparison, so only a real change of position costs a repaint.
    if (wave.position == seconds)
        return;

    wave.position = seconds;
    wave.repaint();
}
} // namespace

void OndalureAudioProcessorEditor::timerCallback()
{
    ++tickCount;

    // At a 50 ms tick, every 80th tick reprobes the network about every 4 s while the sign-in
    // overlay is shown.
    if (loginOverlay.isVisible() && tickCount % 80 == 0)
        probeLoginNetwork();

    tickPulses();
    tickRecordFlash();
    tickInstrumentPulse();
    promptPlaceholder.setVisible (promptEditor.isEmpty());
    tickRings();

    // tickStall must run exactly once per tick, because it counts ticks, and its result feeds
    // tickStatus below.
    const auto stalled = tickStall();

    const bool globeWanted = processor.signedIn() && ! processor.serviceConfirmed();
    // The globe is wanted only while signed in but not yet confirmed. Whenever that changes,
    // layoutRings reruns so the other rings and the status label shift along.
    if (globeWanted != netGlobe.isVisible())
    {
        netGlobe.setRunning (globeWanted);
        netGlobe.repaint();
        layoutRings();
    }

    tickAuth();
    tickStatus (stalled);
    tickRecordButton();
    tickSelectionAndTransport();
    tickRecInfo();
}

//==============================================================================
bool OndalureAudioProcessorEditor::upgradeStemAtHand (int v) const
{
    // The search looks in cached stems, then in aligned files under the version's prefix, and
    // finally checks whether stemClips holds the version's generation id. The caller has already
    // checked v against generatedVersions.
    const auto prefix = ond::stemKeyPrefix (v, false);

    for (const auto& [key, path] : live().stemCacheMap)
        if (key.startsWith (prefix) && path.isNotEmpty() && juce::File (path).existsAsFile())
            return true;

    for (const auto& [key, state] : live().alignCache)
        if (key.startsWith (prefix) && state.aligned.isNotEmpty() && juce::File (state.aligned).existsAsFile())
            return true;

    return live().genIds[v].isNotEmpty() && live().stemClips.contains (live().genIds[v]);
}

void OndalureAudioProcessorEditor::tickPulses()
{
    // A version button pulses when its version is ready, not yet seen, not the one loaded, and its
    // button is enabled.
    const bool pulse1 = live().versionReady[0] && ! live().versionSeen[0] && live().loadedStemVersion != 0 && useVersion1Button.isEnabled();
    const bool pulse2 = live().versionReady[1] && ! live().versionSeen[1] && live().loadedStemVersion != 1 && useVersion2Button.isEnabled();

    const auto v = live().loadedStemVersion >= 0 ? live().loadedStemVersion : live().activeVersion;
    // The upgrade button pulses during a synced preview of a version that is not already the
    // upgraded one, when upgrading is enabled and a stem for it is already at hand.
    const bool pulseUpgrade = processor.previewInSync() && ! live().loadedFromSuno && upgradeButton.isEnabled() && v >= 0
                              && v < live().generatedVersions.size() && upgradeStemAtHand (v);

    const bool any = pulse1 || pulse2 || pulseUpgrade;

    if (any)
    {
        pulsePhase += 0.1f;
        // Alpha swings between 0.18 (sin = -1) and 0.68 (sin = 1). A 0.1 phase step per tick gives
        // a period of about 63 ticks, roughly 3.1 s.
        const auto alpha = (std::sin (pulsePhase) * 0.5f + 0.5f) * 0.5f + 0.18f;

        for (auto [button, pulsing] : { std::pair<juce::TextButton*, bool> { &useVersion1Button, pulse1 },
                                        { &useVersion2Button, pulse2 },
                                        { &upgradeButton, pulseUpgrade } })
        {
            if (! pulsing)
                continue;

            button->setColour (juce::TextButton::buttonColourId, ond::accent.withAlpha (alpha));
            button->setColour (juce::TextButton::textColourOffId, ond::text);
            button->repaint();
        }
    }
    else if (pulseOn)
    {
        // When the last pulse stops, one refreshSelectionVisuals restores the normal colours;
        // later idle ticks skip it because pulseOn is then false.
        refreshSelectionVisuals();
    }

    pulseOn = any;
}

void OndalureAudioProcessorEditor::tickRecordFlash()
{
    if (recordFlash <= 0)
        return;

    // The phase steps by a tenth of pi per tick, so each 20 ticks (1 s) is one full rise and fall
    // of the glow. When the count reaches 0, the glow is forced to 0.
    const auto z = std::cos ((float) (61 - recordFlash) * 0.31415927f);
    --recordFlash;
    const auto glow = juce::jlimit (0.0f, 1.0f, recordFlash == 0 ? 0.0f : 0.5f - 0.5f * z);

    if (glow != recordButton.glow)
    {
        recordButton.glow = glow;
        recordButton.repaint();
    }
}

void OndalureAudioProcessorEditor::tickInstrumentPulse()
{
    if (! instrumentPulseOn)
        return;

    // The repainted area is the card plus 4 px around it, clipped to the window.
    const auto area = instrumentsCard.expanded (4).getIntersection (getLocalBounds());

    // Picking an instrument ends the pulse at once and clears the highlight.
    if (selectedInstrument().isNotEmpty())
    {
        instrumentPulseOn = false;
        instrumentPulse = 0.0f;
        repaint (area);
        return;
    }

    const auto n = instrumentPulseTicks++;
    // Ticks 0 to 17 blink three times, 3 ticks at 0.95 and then 3 ticks off. After that a slow
    // cosine swells between 0.3 and 0.75, with a period of about 57 ticks.
    const auto w = n <= 17 ? ((n / 3) % 2 == 1 ? 0.0f : 0.95f)
                           : (0.5f - 0.5f * std::cos ((float) (n - 18) * 0.11f)) * 0.45f + 0.3f;

    if (std::abs (w - instrumentPulse) > 0.001f)
    {
        instrumentPulse = w;
        repaint (area);
    }
}

void OndalureAudioProcessorEditor::tickRings()
{
    bool visibilityChanged = false;

    const auto step = [&visibilityChanged] (ProgressRing& ring, float target, float& shown)
    {
        // A negative target hides the ring and resets its shown value.
        if (target < 0.0f)
        {
            if (ring.isVisible())
            {
                ring.setVisible (false);
                visibilityChanged = true;
            }

            shown = 0.0f;
            return;
        }

        // A ring that appears jumps straight to its target instead of easing up from 0.
        if (! ring.isVisible())
        {
            ring.setVisible (true);
            shown = target;
            visibilityChanged = true;
        }

        // Each tick moves 18% of the remaining distance. For example, going from 0.2 toward 1.0
        // gives 0.344.
        shown = juce::jlimit (0.0f, 1.0f, shown + (target - shown) * 0.18f);

        if (std::abs (ring.progress - shown) > 0.002f)
        {
            ring.progress = shown;
            ring.repaint();
        }

        const auto percent = juce::roundToInt (shown * 100.0f);
        // The label is rewritten only when the percent changes. The endsWithChar test also catches
        // a label that is not yet in percent form.
        if (! ring.label.endsWithChar ('%') || ring.label.getIntValue() != percent)
        {
            ring.label = juce::String (percent) + "%";
            ring.repaint();
        }
    };

    step (generateRing, live().rings.generate->load(), generateRingShown);
    step (stemRing, live().rings.stem->load(), stemRingShown);

    if (visibilityChanged)
        layoutRings();
}

bool OndalureAudioProcessorEditor::tickStall()
{
    const auto count = processor.processedBlocks();
    bool stalled = false;

    // A stall is reported from the 40th consecutive tick, at 50 ms each, in which the preview
    // plays but the processed-block count has not moved.
    if (processor.isPreviewPlaying() && count == lastProcessCount)
        stalled = stallTicks++ >= 39; // about 2 s without a process call
    else
        stallTicks = 0;

    lastProcessCount = count;
    return stalled;
}

void OndalureAudioProcessorEditor::tickAuth()
{
    const bool confirmed = processor.serviceConfirmed();

    // Acts only when the confirmation state changes, not on every tick.
    if (confirmed == lastAuthConfirmed)
        return;

    lastAuthConfirmed = confirmed;
    updateFlowGating();
    layoutRings();

    if (confirmed)
    {
        // The stale error is cleared first so that updateAuthUI is allowed to write the credits
        // line.
        statusIsError = false;
        updateAuthUI();
    }
}

void OndalureAudioProcessorEditor::tickStatus (bool stalled)
{
    // While the check waits in the browser, the line keeps saying so.
    if (captchaOverlay.isPageInBrowser())
        return;

    const bool captchaShown = captchaOverlay.isVisible();
    const auto& stage = live().status.stage;
    const auto step = [&stage] (const char* unnamed) { return stage.isNotEmpty() ? stage : juce::String (unnamed); };

    // Priority runs stall hint, then upgrade, then generate, then version preparation, and version
    // 2 wins when both are preparing. When none applies, the line is left as it is.
    if (stalled && ! captchaShown)
        setStatus ("Enable Input Monitoring (I)", false);
    else if (live().busy.upgrading)
        showRunningStep (step ("Upgrading..."), elapsedSince (live().upgradeStartMs));
    else if (live().busy.generating && ! captchaShown)
        showRunningStep (step ("Playing..."), elapsedSince (live().generateStartMs));
    else if (live().busy.versionPreparing[0] || live().busy.versionPreparing[1])
        setStatus (live().busy.versionPreparing[1] ? "Version 2 preparing..." : "Version 1 preparing...", true);
}

void OndalureAudioProcessorEditor::tickRecordButton()
{
    // The take's safety checks run in the processor (TakeWatch), window or not.
    showIcon (recordButton, link->isRecording() ? IconButton::stop : IconButton::record);
}

void OndalureAudioProcessorEditor::tickSelectionAndTransport()
{
    const bool sync = processor.previewInSync();
    // 2 stands for the synced preview, so switching between sync and either single source counts
    // as a change.
    const int source = sync ? 2 : processor.previewSource();

    if (source != lastSelectionSource)
    {
        lastSelectionSource = source;
        refreshSelectionVisuals();
        showSyncControls();
        repaint();
    }

    const bool playing = sync ? processor.recordingPlayer().isPlaying() || processor.generatedPlayer().isPlaying()
                              : (source == 1 ? processor.generatedPlayer() : processor.recordingPlayer()).isPlaying();
    showIcon (playButton, playing ? IconButton::pause : IconButton::play);

    // While recording or armed, the cursors are left where they are.
    if (link->isRecording() || link->isArmed())
        return;

    if (hasUsableRecording())
        moveCursor (recWave, readPosition (processor.recordingPlayer()));

    moveCursor (genWave, readPosition (processor.generatedPlayer()));
}

void OndalureAudioProcessorEditor::tickRecInfo()
{
    const bool recording = link->isRecording();
    // Zeroed 96-byte buffer; snprintf cuts longer text and always ends it with a terminator.
    char text[96] = {};

    if (link->isArmed() && ! recording)
    {
        showText (recInfoLabel, "Armed - press Play in DAW", juce::Colour (0xFFFFC24D));
    }
    else if (recording)
    {
        std::snprintf (text, sizeof (text), "Recording  %.1fs", link->recordedSeconds());
        showText (recInfoLabel, text, juce::Colour (0xFFFF6B81));
    }
    else if (link->recStartValid())
    {
        const auto tsNum = link->recStartTsNum();
        // A numerator below 2 is treated as one beat per bar. For example, ppq 9.5 in 4/4 gives
        // bar (int)(9.5 / 4) + 1 = 3 and beat (int)fmod(9.5, 4) + 1 = 2, shown as "bar 3.2".
        const auto beatsPerBar = tsNum < 2 ? 1 : tsNum;
        const auto ppq = link->recStartPpq();
        const auto bar = (int) (ppq / beatsPerBar) + 1;
        const auto beat = (int) std::fmod (ppq, (double) beatsPerBar) + 1;
        // Adding 0.5 before truncating rounds the start time to the nearest whole second.
        const auto seconds = (int) (link->recStartSec() + 0.5);
        std::snprintf (text, sizeof (text), "Start @ bar %d.%d  (%d:%02d)", bar, beat, seconds / 60, seconds % 60);
        showText (recInfoLabel, text, ond::textDim);
    }
    else
    {
        showText (recInfoLabel, "", ond::textDim);
    }
}
