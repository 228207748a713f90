// The window's account surfaces: the sign-in overlay's callbacks, the account display
// (updateAuthUI), the website probe, the header menu and the about panel.

#include "PluginEditor.h"

#include "BrowserLauncher.h"
#include "HeaderMenu.h"

namespace
{
/** Where the about panel's picture lives on the website. */
constexpr const char* aboutImagePath = "/about.png";
} // namespace

void OndalureAudioProcessorEditor::loginSubmitted (const juce::String& email, const juce::String& password)
{
    signInFlow.signInWithPassword (email, password);
}

void OndalureAudioProcessorEditor::startBrowserSignIn()
{
    signInFlow.startGoogleSignIn();
}

void OndalureAudioProcessorEditor::openRegisterPage()
{
    // The register page address is read from user settings under "registerUrl", falling back to a
    // local address when none is stored.
    ond::BrowserLauncher::open (processor.userSettings().getValue ("registerUrl", "http://127.0.0.1:8000/register"));
}

void OndalureAudioProcessorEditor::openWebsite()
{
    ond::BrowserLauncher::open (processor.getWebsiteUrl());
}

void OndalureAudioProcessorEditor::updateAuthUI()
{
    signedIn = processor.signedIn();
    // The sign-in overlay is visible exactly when the processor reports no signed-in user.
    loginOverlay.setVisible (! signedIn);

    if (! signedIn)
    {
        // When signed out, the overlay is reset to idle, raised above its siblings and the network
        // probe is rerun, so a returning sign-in screen starts fresh.
        loginOverlay.setBusy (false);
        loginOverlay.toFront (false);
        probeLoginNetwork();
    }

    const auto account = processor.getAuthInfo();

    // The tier and credits line is written only when nothing is generating or splitting and no
    // error is showing, so it never overwrites a running step or an error.
    if (! signedIn)
        setStatus ("Sign in to use Ondalure", false);
    else if (! live().busy.generateInFlight && ! live().busy.stemBusy && ! statusIsError)
        setStatus (account.tierLabel + juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 "))
                       + juce::String (account.availableCredits) + " credits", true);

    // The instruments come through the link, like the rest of the window's gating.
    const auto families = link->getAccount().instruments;
    int firstEnabled = -1;
    bool selectionLost = false;

    for (int i = 0; i < instrumentToggles.size(); ++i)
    {
        auto* toggle = instrumentToggles[i];
        // Toggle i stands for instrumentFamily(i), and it is enabled only when signed in and the
        // account's instrument list contains that family.
        const auto allowed = signedIn && families.contains (ond::instrumentFamily (i));

        if (! allowed && toggle->getToggleState())
            selectionLost = true;

        toggle->setEnabled (allowed);

        if (allowed && firstEnabled < 0)
            firstEnabled = i;
    }

    // If the selected toggle was just disabled, the selection moves to the first enabled toggle
    // with a notification, so its listeners follow. When no toggle is enabled, the disabled one
    // keeps its selection.
    if (selectionLost && firstEnabled >= 0)
        instrumentToggles[firstEnabled]->setToggleState (true, juce::sendNotification);

    updatePartLabel();
    updateFlowGating();
    repaint();
}

void OndalureAudioProcessorEditor::probeLoginNetwork()
{
    loginOverlay.probeNetwork (processor.getWebsiteUrl());
}

void OndalureAudioProcessorEditor::showHeaderMenu()
{
    const auto before = getChildren();
    const auto button = menuButton.getScreenBounds();
    // The target is a 200 x 1 px strip whose right edge sits at the button's centre, so the 200 px
    // menu opens to the left of the button's middle.
    const juce::Rectangle<int> target (button.getCentreX() - 200, button.getY(), 200, 1);

    auto menu = HeaderMenu::build (processor.getAuthInfo(), processor.isDawSyncOn());
    menu.setLookAndFeel (&lnf);
    const auto options = juce::PopupMenu::Options().withParentComponent (this).withTargetScreenArea (target)
                                                   .withMinimumWidth (200);

    // The menu's callback may run after the window has gone; the SafePointer turns that into a
    // no-op.
    menu.showMenuAsync (options, [editor = SafePointer<OndalureAudioProcessorEditor> (this)] (int chosen)
    {
        if (auto* e = editor.getComponent())
            HeaderMenu::perform (chosen, e->processor, [e] { e->showAbout(); });
    });

    fixMenuWindow (before);
}

void OndalureAudioProcessorEditor::showAbout()
{
    aboutOverlay.setBounds (getLocalBounds());
    aboutOverlay.setVisible (true);
    aboutOverlay.toFront (false);
    // The picture's address is the website address followed by aboutImagePath.
    aboutOverlay.loadAboutImage (processor.getWebsiteUrl() + aboutImagePath);
}
