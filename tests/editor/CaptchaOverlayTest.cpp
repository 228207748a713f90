/*
 * Tests the captcha overlay's layout, its refusal of non-web pages and how it opens a page in an
 * outside browser. ScopedPath points PATH at a temporary directory that holds only scripts named
 * after browsers, each writing the address it got to one shared file. This lets a test control
 * which browsers exist and read back what was opened.
 */
#include "TestEnvironment.h"
#include "editor/BrowserLauncher.h"
#include "editor/CaptchaOverlay.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
/** A PATH holding only the programs a test gives it, restored afterwards. */
struct ScopedPath
{
    ScopedPath()
    {
        dir.createDirectory();
        const auto* p = std::getenv ("PATH");
        previous = p != nullptr ? p : "";
        // PATH is replaced rather than extended, so only the scripts added to `dir` can be found.
        setenv ("PATH", dir.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedPath()
    {
        setenv ("PATH", previous.toRawUTF8(), 1);
        dir.deleteRecursively();
    }

    /** Adds a browser named `name` that writes the address it was given to `received`. */
    void addBrowser (const char* name)
    {
        const auto script = dir.getChildFile (name);
        // Every script writes to the same `received` file. The tests can tell what address was
        // opened, but not which of the named programs ran.
        script.replaceWithText ("#!/bin/sh\nprintf '%s' \"$1\" > '" + received.getFullPathName() + "'\n", false, false, "\n");
        script.setExecutePermission (true);
    }

    juce::String opened() const
    {
        // The call waits up to 5 s for a non-empty file. On timeout it returns whatever is there,
        // possibly "".
        ondtest::runMessageLoopUntil ([this] { return received.existsAsFile() && received.getSize() > 0; }, 5000);
        return received.loadFileAsString();
    }

    juce::File dir = juce::File::createTempFile ("path");
    juce::File received = juce::File::createTempFile ("received");
    juce::String previous;
};
} // namespace

TEST (CaptchaOverlay, LayoutOfTheWindow)
{
    CaptchaOverlay overlay;
    overlay.setBounds (0, 0, 1000, 640);
    // At 1000x640 each button sits 8 px from the right and 6 px from the bottom: 868 + 124 = 992
    // and 600 + 34 = 634. The open button ends 16 px left of cancel (698 + 154 = 852).
    EXPECT_EQ (overlay.cancelButton.getBounds(), juce::Rectangle<int> (868, 600, 124, 34));
    EXPECT_EQ (overlay.openButton.getBounds(), juce::Rectangle<int> (698, 600, 154, 34));
    EXPECT_TRUE (overlay.cancelButton.isVisible());
    EXPECT_TRUE (overlay.openButton.isVisible());

    // The page note is taken as the last child component.
    const auto* note = overlay.getChildComponent (overlay.getNumChildComponents() - 1);
    // The note is centred in 100..900 and ends at 24 + 546 = 570, 30 px above the buttons.
    EXPECT_EQ (note->getBounds(), juce::Rectangle<int> (100, 24, 800, 546)) << "the page area";

    overlay.setBounds (0, 0, 200, 100);
    // At 200x100 the buttons shrink to 84 px. Cancel spans 108..192 and open spans 8..92, with the
    // same 8 px side and 6 px bottom margins.
    EXPECT_EQ (overlay.cancelButton.getBounds(), juce::Rectangle<int> (108, 60, 84, 34));
    EXPECT_EQ (overlay.openButton.getBounds(), juce::Rectangle<int> (8, 60, 84, 34));
}

TEST (CaptchaOverlay, PageOutsideTheWebIsNeverOpened)
{
    CaptchaOverlay overlay;
    overlay.setBounds (0, 0, 1000, 640);
    int browsers = 0;
    ond::BrowserLauncher::setOpener ([&] (const juce::String&) { ++browsers; return true; });

    // A file: address still shows the overlay, with a note, but the open button is disabled and
    // neither showPage nor the fallback reaches the opener.
    overlay.showPage ("file:///etc/passwd");
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_FALSE (overlay.openButton.isEnabled());
    EXPECT_TRUE (overlay.getNote().isNotEmpty());
    EXPECT_FALSE (overlay.fallbackToBrowser());
    EXPECT_EQ (browsers, 0);

    ond::BrowserLauncher::setOpener ({});
}

TEST (CaptchaOverlay, PageOpensInChromeAtOnceAndCancelStaysOffered)
{
    ScopedPath path;
    path.addBrowser ("chromium");
    // Both a browser and xdg-open are present, but the test checks only the address that arrived,
    // not which one ran.
    path.addBrowser ("xdg-open");

    CaptchaOverlay overlay;
    overlay.setBounds (0, 0, 1000, 640);
    int cancels = 0, opened = 0;
    overlay.onCancel = [&] { ++cancels; };
    overlay.onBrowserOpened = [&] { ++opened; };

    const juce::String page = "http://127.0.0.1:9/captcha/j1";
    overlay.showPage (page);

    EXPECT_EQ (path.opened(), page) << "the browser gets the page itself, without ?embed=1";
    EXPECT_EQ (opened, 1) << "the job learns that the page is in a browser: no second window 8 s later";
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_TRUE (overlay.getNote().contains ("browser"));

    // The file is deleted so that opened() waits for the button's second open instead of reading
    // the first one.
    path.received.deleteFile();
    overlay.openButton.triggerClick();
    ondtest::runMessageLoopUntil ([&] { return opened > 1; }, 2000);
    EXPECT_EQ (path.opened(), page);
    EXPECT_EQ (opened, 2);

    overlay.cancelButton.triggerClick();
    ondtest::runMessageLoopUntil ([&] { return cancels > 0; }, 2000);
    EXPECT_EQ (cancels, 1);

    // clearPage() empties both the captcha address and the note.
    overlay.clearPage();
    EXPECT_EQ (overlay.getCaptchaUrl(), "");
    EXPECT_EQ (overlay.getNote(), "");
}

TEST (CaptchaOverlay, WithoutAnyBrowserItSaysSoAndMarksNothing)
{
    ScopedPath path; // no browser and no xdg-open

    CaptchaOverlay overlay;
    overlay.setBounds (0, 0, 1000, 640);
    int opened = 0;
    overlay.onBrowserOpened = [&] { ++opened; };

    overlay.showPage ("http://127.0.0.1:9/captcha/j1");
    // With nothing on PATH the fallback fails, onBrowserOpened is never called and the note says
    // no browser was found.
    EXPECT_FALSE (overlay.fallbackToBrowser());

    EXPECT_EQ (opened, 0);
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_TRUE (overlay.getNote().contains ("No browser"));
}
