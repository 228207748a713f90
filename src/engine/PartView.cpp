/*
 * Adapts one part's workflow calls to the engine's single window. window() yields the attached
 * view only while the engine's shown index equals this part's index, and every forwarder
 * null-checks it, so calls from a hidden part or with no window open are dropped. The status
 * setters, the credit offer and an unanswered confirm write into the part's LiveSession before or
 * instead of forwarding, so that text outlives a closed window or a switch of parts.
 */
#include "engine/PartView.h"

#include "account/OutOfCreditPrompt.h"
#include "engine/Engine.h"

namespace ond
{
PartView::PartView (Engine& e, LiveSession& l, int index) : engine (e), live (l), partIndex (index) {}

bool PartView::isShown() const
{
    return engine.shownIndex() == partIndex;
}

WorkflowView* PartView::window() const
{
    // Null for a hidden part, and also when the engine has no view attached.
    return isShown() ? engine.attachedView() : nullptr;
}

bool PartView::showOutOfCreditsIfNeeded (int httpStatus, const juce::String& error)
{
    const auto prompt = OutOfCreditPrompt::forFailure (httpStatus, error, engine.account());

    if (! prompt.has_value())
        return false;

    // Written even with no window, so the offer's message is on the status line when the part is
    // next seen; both flags and the stage are cleared.
    live.status = { prompt->message, false, false, {} };
    showOutOfCredits (httpStatus, error);
    return true;
}

void PartView::setStatus (const juce::String& text, bool busy)
{
    // Only text and busy change; the third member, which setError sets, goes back to false, and
    // the current stage is kept.
    live.status = { text, busy, false, live.status.stage };

    if (auto* w = window())
        w->setStatus (text, busy);
}

void PartView::showStage (const juce::String& text)
{
    // A stage line is always busy, and the stage text is remembered so later setStatus and
    // setError calls keep it.
    live.status = { text, true, false, text };

    if (auto* w = window())
        w->showStage (text);
}

void PartView::setError (const juce::String& text)
{
    live.status = { text, false, true, live.status.stage };

    if (auto* w = window())
        w->setError (text);
}

void PartView::showOutOfCredits (int httpStatus, const juce::String& error)
{
    if (auto* w = window())
        w->showOutOfCredits (httpStatus, error);
}

void PartView::updateFlowGating()
{
    if (auto* w = window())
        w->updateFlowGating();
}

void PartView::refreshSelectionVisuals()
{
    if (auto* w = window())
        w->refreshSelectionVisuals();
}

void PartView::updateGenerateLabel()
{
    if (auto* w = window())
        w->updateGenerateLabel();
}

void PartView::updatePartLabel()
{
    if (auto* w = window())
        w->updatePartLabel();
}

void PartView::showSyncControls()
{
    if (auto* w = window())
        w->showSyncControls();
}

void PartView::showGeneratedView()
{
    if (auto* w = window())
        w->showGeneratedView();
}

void PartView::showPart()
{
    if (auto* w = window())
        w->showPart();
}

void PartView::confirm (const juce::String& text, std::function<void()> action, const juce::String& buttonText)
{
    // Returning here skips the fallback below; without a window the action is never run.
    if (auto* w = window())
        return w->confirm (text, std::move (action), buttonText);

    // Nobody to ask: the question is not asked, and the part's status line says what it was about.
    live.status = { text, false, false, {} };
}

void PartView::showMenu (std::vector<MenuItem> items, MenuAnchor anchor, std::function<void (int)> chosen)
{
    // Without a window `chosen` is never called, so callers cannot count on a selection arriving.
    if (auto* w = window())
        w->showMenu (std::move (items), anchor, std::move (chosen));
}

void PartView::flashRecordButton()
{
    if (auto* w = window())
        w->flashRecordButton();
}

void PartView::pulseInstruments()
{
    if (auto* w = window())
        w->pulseInstruments();
}

void PartView::showCaptcha()
{
    if (auto* w = window())
        w->showCaptcha();
}

void PartView::captchaFallbackToBrowser()
{
    if (auto* w = window())
        w->captchaFallbackToBrowser();
}

void PartView::offerAlignment()
{
    if (auto* w = window())
        w->offerAlignment();
}

void PartView::chooseExportFile (const juce::String& title, const juce::File& suggested,
                                 std::function<void (const juce::File&)> chosen)
{
    if (auto* w = window())
        w->chooseExportFile (title, suggested, std::move (chosen));
}
} // namespace ond
