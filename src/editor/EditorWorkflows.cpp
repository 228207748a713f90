// What the workflows ask of the window: its side of ond::WorkflowView.

#include "PluginEditor.h"

namespace
{
// Width in pixels of the instrument picker. It is also the offset used to place the picker to the
// left of the transpose button.
constexpr int transposeMenuWidth = 180;
} // namespace

void OndalureAudioProcessorEditor::updatePartLabel()
{
    // The part index is zero-based and the label is one-based, so index 0 shows "Part 1".
    const auto index = processor.currentPart();
    const auto count = (int) processor.partRecords().size();
    const auto text = "Part " + juce::String (index + 1);

    // Compares first so that an unchanged label is not set again on every call.
    if (partLabel.getText() != text)
        partLabel.setText (text, juce::dontSendNotification);

    // A new part needs stems on the last one and room in the plan (never more than 20).
    const auto limit = juce::jmax (1, juce::jmin (link->getAccount().maxParts, ond::PartsFlow::maxParts));
    const auto hasStems = live().loadedStemFile.existsAsFile() || ! live().stemIds.isEmpty();

    prevPartButton.setEnabled (index > 0);
    // Next is enabled when a later part exists, or when a new part may be made. The limit is the
    // account's maxParts clamped between 1 and PartsFlow::maxParts, so an account value of 0 gives
    // a limit of 1. With index 2, count 3, stems loaded and a limit of 5, the button is enabled.
    nextPartButton.setEnabled (index < count - 1 || (hasStems && count < limit));
}

void OndalureAudioProcessorEditor::confirm (const juce::String& text, std::function<void()> action,
                                            const juce::String& buttonText)
{
    confirmOverlay.ask (text, std::move (action), buttonText);
}

void OndalureAudioProcessorEditor::showMenu (std::vector<MenuItem> items, MenuAnchor anchor, std::function<void (int)> chosen)
{
    juce::PopupMenu menu;

    for (const auto& item : items)
        menu.addItem (item.id, item.text, true, item.ticked);

    // Parenting the menu to the editor keeps it inside the plug-in window rather than on the
    // desktop.
    auto options = juce::PopupMenu::Options().withParentComponent (this);

    if (anchor == MenuAnchor::partLabel)
    {
        options = options.withTargetComponent (&partLabel);
    }
    else
    {
        // The instrument picker opens in the 180 px left of "Transpose to", level with the
        // button's top, so the button stays in view beside it.
        const auto button = transposeButton.getScreenBounds();
        options = options.withTargetScreenArea ({ button.getX() - transposeMenuWidth, button.getY(), transposeMenuWidth, 1 })
                         .withMinimumWidth (transposeMenuWidth);
    }

    const auto before = getChildren();

    menu.setLookAndFeel (&lnf);
    menu.showMenuAsync (options,
                        [editor = SafePointer<OndalureAudioProcessorEditor> (this), chosen = std::move (chosen)] (int id)
                        {
                            // The menu closes after this call returns, so the editor may already
                            // be gone. The SafePointer check then skips the callback. A dismissed
                            // menu still calls `chosen` with id 0.
                            if (editor != nullptr && chosen)
                                chosen (id);
                        });

    fixMenuWindow (before);
}

void OndalureAudioProcessorEditor::flashRecordButton()
{
    recordFlash = 60;
}

void OndalureAudioProcessorEditor::pulseInstruments()
{
    // Restarts the pulse from tick 0, even if a pulse is already running.
    instrumentPulseOn = true;
    instrumentPulseTicks = 0;
}

void OndalureAudioProcessorEditor::showCaptcha()
{
    const auto& page = live().captchaPage;

    // An empty page hides and clears the overlay. Otherwise the page is shown only when the
    // overlay is hidden or holds another URL, so repeated calls with the same page do not reload
    // it.
    if (page.isEmpty())
    {
        captchaOverlay.clearPage();
        captchaOverlay.setVisible (false);
    }
    else if (! captchaOverlay.isVisible() || captchaOverlay.getCaptchaUrl() != page)
    {
        captchaOverlay.showPage (page);
    }
}

void OndalureAudioProcessorEditor::captchaFallbackToBrowser()
{
    captchaOverlay.fallbackToBrowser();
}

void OndalureAudioProcessorEditor::offerAlignment()
{
    alignPromptOverlay.offer();
}

void OndalureAudioProcessorEditor::chooseExportFile (const juce::String& title, const juce::File& suggested,
                                                     std::function<void (const juce::File&)> chosen)
{
    // The chooser is kept in a member so it outlives the asynchronous launch; a new call replaces
    // it. `chosen` also runs on cancel, and then receives an empty File.
    fileChooser = std::make_unique<juce::FileChooser> (title, suggested, "*.wav");
    fileChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::warnAboutOverwriting,
                              [chosen = std::move (chosen)] (const juce::FileChooser& chooser) { chosen (chooser.getResult()); });
}
