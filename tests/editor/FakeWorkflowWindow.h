#pragma once

#include "editor/AlignPromptOverlay.h"
#include "editor/CaptchaOverlay.h"
#include "editor/LiveSession.h"
#include "editor/workflows/Workflow.h"
#include "editor/workflows/WorkflowWindow.h"
#include "playback/WaveformDisplay.h"
#include "plugin/PluginProcessor.h"

#include <functional>
#include <vector>

namespace ondtest
{
/** A window for driving one workflow without the real one: it records what the workflow
    shows and answers confirmations with `confirmAnswer`. Message thread only.
*/
struct FakeWorkflowWindow : ond::WorkflowWindow
{
    void setStatus (const juce::String& text, bool busy) override
    {
        statuses.add (text);
        lastStatusBusy = busy;
    }

    // A stage goes through setStatus, so it is also listed in statuses, always as busy.
    void showStage (const juce::String& text) override
    {
        setStatus (text, true);
        stages.add (text);
    }

    void setError (const juce::String& text) override { errors.add (text); }

    // Only HTTP 402 counts as out of credits and returns true; any other status returns false and
    // counts nothing.
    bool showOutOfCreditsIfNeeded (int httpStatus, const juce::String&) override
    {
        outOfCreditsOffered += httpStatus == 402 ? 1 : 0;
        return httpStatus == 402;
    }

    void updateFlowGating() override { ++gatingRefreshes; }
    void refreshSelectionVisuals() override { ++selectionRefreshes; }
    void updateGenerateLabel() override {}
    void updatePartLabel() override {}
    void showSyncControls() override {}

    // With confirmAnswer false the action is dropped, as if the prompt were dismissed.
    void confirm (const juce::String& text, std::function<void()> action, const juce::String&) override
    {
        confirmations.add (text);
        if (confirmAnswer && action)
            action();
    }

    // The chosen callback runs with menuAnswer before showMenu returns, so the answer arrives
    // synchronously.
    void showMenu (juce::PopupMenu menu, MenuAnchor anchor, std::function<void (int)> chosen) override
    {
        menus.push_back ({ std::move (menu), anchor });
        if (chosen)
            chosen (menuAnswer);
    }

    void stopTake() override { ++takeStops; }
    double takeSeconds() const override { return take; }
    void flashRecordButton() override { ++recordFlashes; }
    void pulseInstruments() override { ++instrumentPulses; }

    CaptchaOverlay& captcha() override { return captchaOverlay; }
    AlignPromptOverlay& alignPrompt() override { return alignPromptOverlay; }
    ond::WaveformDisplay& recordingView() override { return recWave; }
    ond::WaveformDisplay& generatedView() override { return genWave; }

    juce::String selectedInstrument() const override { return instrument; }
    juce::String style() const override { return styleText; }
    juce::String prompt() const override { return promptText; }
    double shiftMs() const override { return shift; }
    double stretch() const override { return stretchFactor; }

    // Stores both values so shiftMs and stretch read them back.
    void setShiftAndStretch (double ms, double factor) override
    {
        shift = ms;
        stretchFactor = factor;
    }

    void saveLiveStateInto (ond::UiSession& s) override { live.saveLiveStateInto (s); }
    void loadLiveStateFrom (const ond::UiSession& s) override { live.loadLiveStateFrom (s); }

    void clearLiveState() override
    {
        live.clearPartFields();
        ++liveStateClears;
    }

    juce::StringArray statuses, stages, errors, confirmations; ///< a stage is also a status
    bool lastStatusBusy = false, confirmAnswer = true;
    int gatingRefreshes = 0, selectionRefreshes = 0, outOfCreditsOffered = 0;
    int recordFlashes = 0, instrumentPulses = 0, takeStops = 0, liveStateClears = 0;
    double take = 0.0; ///< the take's length in seconds
    int menuAnswer = 0; ///< the item id every menu answers with at once (0: dismissed)
    std::vector<std::pair<juce::PopupMenu, MenuAnchor>> menus;
    juce::String instrument, styleText = "Pop", promptText;
    double shift = 0.0, stretchFactor = 1.0;

    CaptchaOverlay captchaOverlay;
    AlignPromptOverlay alignPromptOverlay;
    ond::WaveformDisplay recWave, genWave;
    ond::LiveSession live;
};

/** A processor, a fake window on it and the window's job scope: the context a workflow
    under test is built on.
*/
struct WorkflowBench
{
    explicit WorkflowBench (const ond::ServiceAddresses& addresses) : processor (addresses) {}

    OndalureAudioProcessor processor;
    FakeWorkflowWindow window;
    // The scope reports job errors through window.setError, so they land in errors; it is created
    // after processor and window because members initialise in declaration order.
    std::unique_ptr<ond::JobRunner::Scope> jobs = std::make_unique<ond::JobRunner::Scope> (
        processor.jobRunner, [this] (const juce::String& text) { window.setError (text); });
    // The context refers to processor, window, its live state and the scope, all declared above
    // it, and is destroyed before them.
    ond::WorkflowContext context { processor, window, window.live, *jobs };
};
} // namespace ondtest
