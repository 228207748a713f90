// The out-of-credit prompt every job failure handler offers its failure to first.

#include "PluginEditor.h"

#include "BrowserLauncher.h"
#include "account/OutOfCreditPrompt.h"

bool OndalureAudioProcessorEditor::showOutOfCreditsIfNeeded (int httpStatus, const juce::String& error)
{
    const auto prompt = ond::OutOfCreditPrompt::forFailure (httpStatus, error, processor.getAuthInfo());

    if (! prompt.has_value())
        return false;

    const auto page = processor.getWebsiteUrl() + prompt->pagePath;
    confirmOverlay.ask (prompt->message, [page] { ond::BrowserLauncher::open (page); }, prompt->confirmText);
    return true;
}
