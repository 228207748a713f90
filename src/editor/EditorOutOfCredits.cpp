// The out-of-credit prompt, for a job that failed for lack of credits.

#include "PluginEditor.h"

#include "BrowserLauncher.h"
#include "account/OutOfCreditPrompt.h"

void OndalureAudioProcessorEditor::showOutOfCredits (int httpStatus, const juce::String& error)
{
    const auto prompt = ond::OutOfCreditPrompt::forFailure (httpStatus, error, processor.getAuthInfo());

    if (! prompt.has_value())
        return;

    const auto page = processor.getWebsiteUrl() + prompt->pagePath;
    confirmOverlay.ask (prompt->message, [page] { ond::BrowserLauncher::open (page); }, prompt->confirmText);
}
