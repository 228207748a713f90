#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The panel shown over the whole window while the stem server asks for a captcha.

    The check itself runs in the desktop browser (Chrome or Chromium when installed, else
    the default browser), opened as soon as the panel appears: on Linux the embedded web
    view of a plug-in runs GTK in a fork of the host process, which is not safe in a
    multi-threaded host. The panel says where the check is, offers "Open in browser" to
    open it again, and "Cancel" to stop the generation. Only http(s) pages are opened.
    Message thread only.
*/
class CaptchaOverlay : public juce::Component
{
public:
    CaptchaOverlay();

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Shows the panel and opens `pageUrl` in the browser. An address that is not http(s)
        is not opened; the panel then offers only Cancel.
    */
    void showPage (const juce::String& pageUrl);

    /** Opens the page in the browser again. True when a browser program really started;
        otherwise the note says that no browser could be started.
    */
    bool fallbackToBrowser();

    /** Forgets the page and its note (the panel's visibility is the caller's). */
    void clearPage();

    /** True from the moment a browser opened the page until the page is forgotten. */
    bool isPageInBrowser() const noexcept { return pageInBrowser; }

    /** The page's address; empty when none. */
    const juce::String& getCaptchaUrl() const noexcept { return captchaUrl; }

    /** The text shown above the buttons. */
    juce::String getNote() const { return note.getText(); }

    std::function<void()> onCancel;
    std::function<void()> onBrowserOpened; ///< the page is open in a browser now

    juce::TextButton openButton { "Open in browser" }, cancelButton { "Cancel" };

private:
    void setNote (const juce::String& text);

    juce::Label note;
    juce::String captchaUrl;
    bool pageInBrowser = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CaptchaOverlay)
};
