/*
 * Drives the editor's timerCallback one tick at a time and checks what each tick changes. This
 * covers the record button's flash, the instrument pulse, and the easing of the progress rings. It
 * also covers the status lines that follow busy jobs, stalled previews and the captcha, plus the
 * recording info line and the reconnecting globe. Tests set the processor's internals, the fake
 * link or the editor's live state first and then tick, so no test waits on a real timer. The idle
 * test builds its own editor with a RepaintCounter installed as its cached image, so repaint
 * requests are counted while an allocation counter watches the same ticks.
 */
#include "ProcessorInternals.h"
#include "EditorFixture.h"

#include "AllocationCounter.h"
#include "TestEnvironment.h"
#include "core/Palette.h"
#include "editor/BrowserLauncher.h"

#include <cmath>

using ondtest::EditorTest;

// Each tick lowers recordFlash by one, and the expected values follow glow = 0.5 - 0.5·cos(k·π/10)
// with k = 60 - recordFlash: peaks at k = 10, 30, 50 and dark at 20, 40 and 60, three flashes of
// 20 ticks each.
TEST_F (EditorTest, RecordFlashGivesThreeOneSecondFlashes)
{
    editor->recordFlash = 60;
    std::vector<float> glow;

    for (int i = 0; i < 60; ++i)
    {
        editor->timerCallback();
        glow.push_back (editor->recordButton.glow);
    }

    EXPECT_EQ (editor->recordFlash, 0);
    EXPECT_NEAR (glow[0], 0.5f - 0.5f * std::cos (0.31415927f), 1e-5f);
    EXPECT_FLOAT_EQ (glow.back(), 0.0f);

    for (int flash = 0; flash < 3; ++flash)
    {
        EXPECT_NEAR (glow[(size_t) (flash * 20 + 9)], 1.0f, 1e-4f) << "peak of flash " << flash;
        if (flash > 0)
        {
            EXPECT_NEAR (glow[(size_t) (flash * 20 - 1)], 0.0f, 1e-4f) << "dark between flashes";
        }
    }

    editor->timerCallback();
    EXPECT_FLOAT_EQ (editor->recordButton.glow, 0.0f) << "stays off";
}

// The first 18 ticks blink 0.95 for three ticks and 0 for three, three times; from tick 18 the
// value breathes as (0.5 - 0.5·cos(k·0.11))·0.45 + 0.3 with k counted from tick 18, so it stays
// between 0.3 and 0.75.
TEST_F (EditorTest, InstrumentsPulseBlinksThreeTimesThenBreathesUntilAPick)
{
    editor->instrumentPulseOn = true;
    std::vector<float> w;

    for (int i = 0; i < 60; ++i)
    {
        editor->timerCallback();
        w.push_back (editor->instrumentPulse);
    }

    const float blinks[] = { 0.95f, 0.95f, 0.95f, 0, 0, 0, 0.95f, 0.95f, 0.95f, 0, 0, 0, 0.95f, 0.95f, 0.95f, 0, 0, 0 };
    for (size_t n = 0; n < std::size (blinks); ++n)
        EXPECT_FLOAT_EQ (w[n], blinks[n]) << n;

    EXPECT_NEAR (w[18], 0.3f, 1e-6f);
    for (size_t n = 19; n < w.size(); ++n)
    {
        EXPECT_GE (w[n], 0.3f - 1e-4f) << n;
        EXPECT_LE (w[n], 0.75f + 1e-4f) << n;
    }
    EXPECT_NEAR (w[46], (0.5f - 0.5f * std::cos (28 * 0.11f)) * 0.45f + 0.3f, 1e-3f);

    // The click is sent synchronously, so the pick has been handled when the next tick clears the
    // pulse.
    editor->instrumentToggles[0]->setToggleState (true, juce::sendNotificationSync);
    editor->timerCallback();
    EXPECT_FALSE (editor->instrumentPulseOn);
    EXPECT_FLOAT_EQ (editor->instrumentPulse, 0.0f);
}

// The first target is taken at once (0.5 shows 50%); later ticks close 18% of the remaining gap,
// so going to 1 gives 0.5 + 0.5·0.18 = 0.59, shown as 59%.
TEST_F (EditorTest, RingsJumpToTheirFirstTargetThenEaseWithADeadBand)
{
    auto& ring = editor->generateRing;
    editor->live().rings.generate->store (0.5f);
    editor->timerCallback();
    EXPECT_TRUE (ring.isVisible());
    EXPECT_FLOAT_EQ (ring.progress, 0.5f);
    EXPECT_EQ (ring.label, "50%");

    editor->live().rings.generate->store (1.0f);
    editor->timerCallback();
    EXPECT_NEAR (ring.progress, 0.5f + 0.5f * 0.18f, 1e-6f);
    EXPECT_EQ (ring.label, "59%");

    for (int i = 0; i < 200; ++i)
        editor->timerCallback();
    EXPECT_LT (std::abs (ring.progress - 1.0f), 0.0025f);
    const auto settled = ring.progress;
    editor->timerCallback();
    EXPECT_EQ (ring.progress, settled) << "moves of 0.002 or less are not shown";
    EXPECT_EQ (ring.label, "100%");

    // A negative value hides the ring and resets its shown value to 0.
    editor->live().rings.generate->store (-1.0f);
    editor->timerCallback();
    EXPECT_FALSE (ring.isVisible());
    EXPECT_FLOAT_EQ (editor->generateRingShown, 0.0f);
}

TEST_F (EditorTest, StalledPreviewAsksForInputMonitoringUnlessTheCaptchaIsShown)
{
    editor->setStatus ("Ready", false);
    ondtest::internals (processor).previewPlaying = true;

    // Preview playing with an unchanged process count becomes a stall only on the 40th tick.
    for (int i = 0; i < 39; ++i)
        editor->timerCallback();
    EXPECT_EQ (editor->statusLabel.getText(), "Ready") << "39 silent ticks are not yet a stall";

    editor->timerCallback();
    EXPECT_EQ (editor->statusLabel.getText(), "Enable Input Monitoring (I)");

    editor->setStatus ("Ready", false);
    editor->captchaOverlay.setVisible (true);
    editor->timerCallback();
    EXPECT_EQ (editor->statusLabel.getText(), "Ready");

    editor->captchaOverlay.setVisible (false);
    // The raised count restarts the stall count, so two ticks later stallTicks is only 1.
    ondtest::internals (processor).processCount += 1;
    editor->timerCallback();
    editor->timerCallback();
    EXPECT_EQ (editor->stallTicks, 1) << "a process call restarts the count";
}

TEST_F (EditorTest, BusyStatusesOfTheTick)
{
    editor->live().busy.versionPreparing[0] = true;
    editor->timerCallback();
    EXPECT_EQ (editor->statusLabel.getText(), "Version 1 preparing...");

    editor->live().busy.versionPreparing[1] = true;
    editor->timerCallback();
    EXPECT_EQ (editor->statusLabel.getText(), "Version 2 preparing...");

    editor->live().busy.generating = true;
    // Backdating the start by 65.5 s gives 65 whole seconds, shown as 1:05.
    editor->live().generateStartMs = (juce::int64) juce::Time::getMillisecondCounter() - 65500;
    editor->timerCallback();
    EXPECT_EQ (editor->statusLabel.getText(), "Playing...   1:05");

    editor->captchaOverlay.setVisible (true);
    editor->setStatus ("Solve the captcha", true);
    editor->timerCallback();
    // With the captcha visible, the tick replaces the captcha status with the preparing version
    // rather than the generation time.
    EXPECT_EQ (editor->statusLabel.getText(), "Version 2 preparing...") << "generation status waits for the captcha";
}

TEST_F (EditorTest, TheRecordButtonShowsStopWhileATakeRecords)
{
    link->recording = true;
    editor->timerCallback();
    EXPECT_EQ (editor->recordButton.icon, IconButton::stop);

    link->recording = false;
    editor->timerCallback();
    EXPECT_EQ (editor->recordButton.icon, IconButton::record);
}

TEST_F (EditorTest, RecordingInfoLine)
{
    struct Case { bool armed, recording, startValid; double seconds, ppq, startSec; int tsNum; const char* text; juce::uint32 colour; };

    // Bar and beat follow from the start in quarter notes and the numerator: 16 / 4 = 4 whole bars
    // gives bar 5.1, 7.5 / 3 leaves 1.5 quarters into bar 3, beat 2, and 5 / 1 gives bar 6.1; 65.5
    // s shows as 1:06, 8.4 s as 0:08, and a take shows tenths, 12.34 as 12.3s.
    const Case cases[] = {
        { true, false, false, 0, 0, 0, 4, "Armed - press Play in DAW", 0xFFFFC24D },
        { true, true, false, 12.34, 0, 0, 4, "Recording  12.3s", 0xFFFF6B81 },
        { false, false, true, 0, 16.0, 8.4, 4, "Start @ bar 5.1  (0:08)", ond::textDim.getARGB() },
        { false, false, true, 0, 7.5, 65.5, 3, "Start @ bar 3.2  (1:06)", ond::textDim.getARGB() },
        { false, false, true, 0, 5.0, 0, 1, "Start @ bar 6.1  (0:00)", ond::textDim.getARGB() },
        { false, false, false, 0, 0, 0, 4, "", ond::textDim.getARGB() },
    };

    for (const auto& c : cases)
    {
        link->armed = c.armed;
        link->recording = c.recording;
        link->seconds = c.seconds;
        link->startValid = c.startValid;
        link->startPpq = c.ppq;
        link->startSec = c.startSec;
        link->tsNum = c.tsNum;
        link->account.maxRecordSec = 0;
        ondtest::internals (processor).lastProcessMs = juce::Time::currentTimeMillis();

        editor->timerCallback();
        EXPECT_EQ (editor->recInfoLabel.getText(), c.text);
        EXPECT_EQ (editor->recInfoLabel.findColour (juce::Label::textColourId), juce::Colour (c.colour)) << c.text;
    }
}

TEST_F (EditorTest, ReconnectingGlobeShowsWhileTheSessionIsUnconfirmed)
{
    ondtest::internals (processor).loggedIn = true;
    ondtest::internals (processor).authConfirmed = false;
    editor->timerCallback();
    EXPECT_TRUE (editor->netGlobe.isVisible());
    // The globe takes the right edge of the status strip, as the rings do.
    EXPECT_EQ (editor->netGlobe.getRight(), editor->headerStatusArea.getRight());
    EXPECT_FALSE (editor->generateButton.isEnabled());

    ondtest::internals (processor).authConfirmed = true;
    editor->timerCallback();
    EXPECT_FALSE (editor->netGlobe.isVisible());
    EXPECT_TRUE (editor->generateButton.isEnabled());
}

namespace
{
/** Counts the repaint requests that reach the component it is installed on: every repaint of
    the window or of a visible child passes through it, with or without a native window.
*/
struct RepaintCounter : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++requests; return true; }
    bool invalidate (const juce::Rectangle<int>&) override { ++requests; return true; }
    void releaseResources() override {}

    int requests = 0;
};
} // namespace

// Builds its own processor and editor so the counter is installed before the editor is shown and
// ticked; the fixture's editor is not used.
TEST (EditorIdleTick, AllocatesNothingAndRepaintsNothing)
{
    OndalureAudioProcessor processor { ondtest::offlineAddresses() };
    ondtest::internals (processor).loggedIn = true;
    ondtest::internals (processor).authConfirmed = true;
    // A written take and a valid start give the idle state real content for the later ticks to
    // leave unchanged.
    ondtest::internals (processor).recordingFile = ondtest::writeSineWav (processor.instanceDir().getChildFile ("take.wav"), 44100.0, 1.0);

    auto fake = std::make_unique<ondtest::FakeLink> (processor);
    fake->startValid = true;
    fake->startPpq = 16.0;
    fake->startSec = 8.4;
    fake->account.instruments = { "Guitar", "Bass" };

    OndalureAudioProcessorEditor editor (processor, std::move (fake));
    auto* counter = new RepaintCounter();
    editor.setCachedComponentImage (counter); // owned by the editor
    editor.setVisible (true);

    // The first ticks pick up the initial state (selection source, account, start line).
    for (int i = 0; i < 3; ++i)
        editor.timerCallback();
    // Guards the test: if the counter saw no repaint during start-up, the zero counted below would
    // prove nothing.
    ASSERT_GT (counter->requests, 0) << "the counter sees repaints";
    ASSERT_EQ (editor.recInfoLabel.getText(), "Start @ bar 5.1  (0:08)");

    counter->requests = 0;
    {
        // Only the 20 idle ticks inside this scope are counted, after the start-up ticks have done
        // their one-time work.
        ondtest::ScopedAllocationCounter allocations;
        for (int i = 0; i < 20; ++i)
            editor.timerCallback();
        EXPECT_EQ (allocations.count(), 0u);
    }
    EXPECT_EQ (counter->requests, 0);

    editor.recordFlash = 60; // a change is seen
    editor.timerCallback();
    EXPECT_GT (counter->requests, 0);
}

// The start is backdated 12.5 s and three ticks run, so 0:12 and 0:13 are both accepted, depending
// on how long the ticks take.
TEST_F (EditorTest, TheRunningTimeStandsBesideTheStepTheJobReached)
{
    struct Case { const char* stage; bool upgrade; };
    const Case cases[] = {
        { "Checking vocals...", false }, { "Removing vocals...", false }, { "Generating", false },
        { "Separating stems", false }, { "Authorizing Suno stem...", true }, { "Separating MAX", true },
    };

    for (const auto& c : cases)
    {
        auto& busy = editor->live().busy;
        busy.generating = ! c.upgrade;
        busy.upgrading = c.upgrade;
        editor->live().generateStartMs = editor->live().upgradeStartMs = (juce::int64) juce::Time::getMillisecondCounter() - 12500;
        editor->shownPart().view.showStage (c.stage);

        for (int i = 0; i < 3; ++i)
            editor->timerCallback();

        const auto full = editor->statusLabel.getTooltip(), shown = editor->statusLabel.getText();
        const juce::String stage (c.stage);
        EXPECT_TRUE (full == stage + "   0:12" || full == stage + "   0:13") << full;
        EXPECT_TRUE (shown.endsWith ("   0:12") || shown.endsWith ("   0:13")) << "a long name gives way to the time: " << shown;
        // Whatever part of the stage name is shown before the time, minus the trailing mark, must
        // be a prefix of the full name.
        EXPECT_TRUE (stage.startsWith (shown.upToFirstOccurrenceOf ("   0:1", false, false).trimCharactersAtEnd (juce::CharPointer_UTF8 ("\xe2\x80\xa6"))))
            << shown;
        EXPECT_EQ (editor->statusLabel.findColour (juce::Label::textColourId), ond::accent) << c.stage;
    }
}

TEST_F (EditorTest, TheBrowserCheckKeepsItsStatusUntilThePageIsDone)
{
    int opened = 0;
    // The opener is replaced by a counter so no real browser opens, and it is reset right after
    // the page is shown.
    ond::BrowserLauncher::setOpener ([&] (const juce::String&) { ++opened; return true; });
    editor->captchaOverlay.showPage ("http://127.0.0.1:9/captcha/j1");
    ond::BrowserLauncher::setOpener ({});
    ASSERT_EQ (opened, 1);

    const juce::String asked ("Verify in your browser to continue");
    editor->setStatus (asked, true);

    auto& busy = editor->live().busy;
    busy.generating = true;
    editor->live().generateStartMs = (juce::int64) juce::Time::getMillisecondCounter();
    ondtest::internals (processor).previewPlaying = true;
    struct Case { const char* name; std::function<void()> arrange; };
    // The cases run in order without undoing each other, so each adds a job status on top of the
    // previous ones and the asked status must still win.
    const Case cases[] = {
        { "generation running", [] {} },
        { "preview stalled", [this] { for (int i = 0; i < 45; ++i) editor->timerCallback(); } },
        { "a version preparing", [&] { busy.versionPreparing[1] = true; } },
        { "an upgrade running", [&] { busy.upgrading = true; } },
    };

    for (const auto& c : cases)
    {
        c.arrange();
        editor->timerCallback();
        EXPECT_EQ (editor->statusLabel.getTooltip(), asked) << c.name;
    }

    // Solved: the overlay forgets the page and the line follows the job again.
    editor->captchaOverlay.clearPage();
    editor->captchaOverlay.setVisible (false);
    busy.upgrading = false;
    // A new process call ends the preview stall left by the second case.
    ondtest::internals (processor).processCount += 1;
    editor->timerCallback();
    EXPECT_TRUE (editor->statusLabel.getText().startsWith ("Playing...   0:")) << editor->statusLabel.getText();
}
