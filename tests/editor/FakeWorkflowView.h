#pragma once

#include "engine/Engine.h"
#include "engine/Instruments.h"
#include "engine/workflows/Workflow.h"
#include "engine/workflows/WorkflowView.h"
#include "plugin/PluginProcessor.h"

#include <functional>
#include <vector>

namespace ondtest
{
/** A view for driving the workflows without a window: it records what they show and answers
    confirmations with `confirmAnswer`, menus with `menuAnswer` and the export dialog with
    `exportAnswer`. Message thread only.
*/
struct FakeWorkflowView : ond::WorkflowView
{
    void setStatus (const juce::String& text, bool busy) override
    {
        statuses.add (text);
        lastStatusBusy = busy;
    }

    void showStage (const juce::String& text) override
    {
        setStatus (text, true);
        stages.add (text);
    }

    void setError (const juce::String& text) override { errors.add (text); }
    void showOutOfCredits (int, const juce::String&) override { ++outOfCreditsOffered; }

    void updateFlowGating() override { ++gatingRefreshes; }
    void refreshSelectionVisuals() override { ++selectionRefreshes; }
    void updateGenerateLabel() override {}
    void updatePartLabel() override {}
    void showSyncControls() override {}
    void showGeneratedView() override { ++generatedViewShows; }
    void showPart() override { ++partShows; }

    void confirm (const juce::String& text, std::function<void()> action, const juce::String&) override
    {
        confirmations.add (text);
        if (confirmAnswer && action)
            action();
    }

    void showMenu (std::vector<MenuItem> items, MenuAnchor anchor, std::function<void (int)> chosen) override
    {
        menus.push_back ({ std::move (items), anchor });
        if (chosen)
            chosen (menuAnswer);
    }

    void flashRecordButton() override { ++recordFlashes; }
    void pulseInstruments() override { ++instrumentPulses; }
    void showCaptcha() override { ++captchaShows; }
    void captchaFallbackToBrowser() override { ++browserFallbacks; }
    void offerAlignment() override { ++alignmentOffers; }

    void chooseExportFile (const juce::String&, const juce::File& suggested,
                           std::function<void (const juce::File&)> chosen) override
    {
        exportSuggestions.add (suggested.getFullPathName());
        chosen (exportAnswer);
    }

    juce::StringArray statuses, stages, errors, confirmations, exportSuggestions; ///< a stage is also a status
    bool lastStatusBusy = false, confirmAnswer = true;
    int gatingRefreshes = 0, selectionRefreshes = 0, outOfCreditsOffered = 0, generatedViewShows = 0, partShows = 0;
    int recordFlashes = 0, instrumentPulses = 0, captchaShows = 0, browserFallbacks = 0, alignmentOffers = 0;
    int menuAnswer = 0;       ///< the item id every menu answers with at once (0: dismissed)
    juce::File exportAnswer;  ///< what the export dialog answers (no file: dismissed)
    std::vector<std::pair<std::vector<MenuItem>, MenuAnchor>> menus;
};

/** A processor whose engine has the fake view attached: the first part's live state and the
    context of its workflows are what a workflow under test is built on.
*/
struct WorkflowBench
{
    explicit WorkflowBench (const ond::ServiceAddresses& addresses) : processor (addresses)
    {
        processor.engine().attach (window);
    }

    ~WorkflowBench() { processor.engine().detach (window); }

    /** Sets the first part's instrument by its name (empty: none). */
    void chooseInstrument (const juce::String& name)
    {
        live.instrumentIdx = -1;

        for (int i = 0; i < (int) ond::kInstruments.size(); ++i)
            if (name == ond::kInstruments[(size_t) i])
                live.instrumentIdx = i;
    }

    OndalureAudioProcessor processor;
    FakeWorkflowView window;
    ond::PartWork& part = processor.engine().part (0);
    ond::LiveSession& live = part.live;
    ond::WorkflowContext& context = part.context;
};
} // namespace ondtest
