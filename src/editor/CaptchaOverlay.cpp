/*
 * Shows a full-window panel with a note and two buttons while a captcha page is open in the
 * desktop browser. showPage() stores the address and opens it at once through fallbackToBrowser(),
 * which the Open button also calls. The note and pageInBrowser record whether a browser started,
 * and clearPage() resets both.
 */
#include "CaptchaOverlay.h"

#include "core/Palette.h"
#include "editor/BrowserLauncher.h"

CaptchaOverlay::CaptchaOverlay()
{
    for (auto* b : { &openButton, &cancelButton })
    {
        b->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        addAndMakeVisible (*b);
    }

    openButton.onClick = [this] { fallbackToBrowser(); };
    cancelButton.onClick = [this] { if (onCancel) onCancel(); };

    note.setJustificationType (juce::Justification::centred);
    note.setColour (juce::Label::textColourId, ond::text);
    note.setFont (ond::font (15.0f));
    addAndMakeVisible (note);
}

void CaptchaOverlay::paint (juce::Graphics& g)
{
    g.fillAll (ond::bgTop);
}

void CaptchaOverlay::resized()
{
    const auto w = getWidth(), h = getHeight();
    // The bar is at most 46 tall. For example, 600 by 400 puts Cancel at x 468 (124 wide) and Open
    // at x 298 (154 wide), each inset 8 px within its slot.
    const auto barH = juce::jmin (h, 46);
    const auto top = h - barH;

    const auto cw = juce::jmin (w / 2, 140);
    cancelButton.setBounds (w - cw + 8, top + 6, juce::jmax (cw - 16, 0), juce::jmax (barH - 12, 0));

    const auto rest = w - cw;
    const auto ow = juce::jmin (rest, 170);
    openButton.setBounds (rest - ow + 8, top + 6, juce::jmax (ow - 16, 0), juce::jmax (barH - 12, 0));

    // The page area above the bar.
    const auto ww = juce::roundToInt ((float) w * 0.8f), wh = juce::roundToInt ((float) top * 0.92f);
    note.setBounds ((w - ww) / 2, (top - wh) / 2, ww, wh);
}

void CaptchaOverlay::showPage (const juce::String& pageUrl)
{
    captchaUrl = pageUrl;
    // The flag is cleared first, so a failed open leaves the page marked as not in a browser; a
    // non-web address also disables the Open button.
    pageInBrowser = false;
    const auto openable = ond::BrowserLauncher::isWebAddress (pageUrl);
    openButton.setEnabled (openable);
    setVisible (true);
    toFront (true);

    if (openable)
        fallbackToBrowser();
    else
        setNote ("This check cannot be shown. Press Cancel to stop the generation.");
}

bool CaptchaOverlay::fallbackToBrowser()
{
    // The check is repeated here because the Open button calls this directly with whatever address
    // is stored, which clearPage() may have emptied.
    if (! ond::BrowserLauncher::isWebAddress (captchaUrl))
        return false;

    if (! ond::BrowserLauncher::openPreferringChrome (captchaUrl))
    {
        setNote ("No browser could be started for this check. Install a web browser, or press Cancel.");
        return false;
    }

    setNote ("A quick check is open in your browser. Complete it there to continue, or press Cancel.");
    pageInBrowser = true;

    if (onBrowserOpened)
        onBrowserOpened();

    return true;
}

void CaptchaOverlay::clearPage()
{
    captchaUrl.clear();
    pageInBrowser = false;
    setNote ({});
}

void CaptchaOverlay::setNote (const juce::String& text)
{
    note.setText (text, juce::dontSendNotification);
}
