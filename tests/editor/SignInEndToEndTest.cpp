// The window signing in to the local account service: with e-mail and password, and through
// a stand-in browser that follows the service's Google start page back to the listener.

#include "ProcessorInternals.h"
#include "editor/BrowserLauncher.h"
#include "editor/BrowserSignIn.h"
#include "editor/HeaderMenu.h"
#include "editor/PluginEditor.h"

#include "EditorFixture.h"
#include "LocalHttpServer.h"
#include "TestEnvironment.h"
#include "service/ServiceProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// Separator between the tier label and the credit count in the header tooltip that
// expectAccountInHeader checks.
const juce::String dot (juce::CharPointer_UTF8 (" \xc2\xb7 "));
// The local service is started with these credentials (see the service member), so the password
// sign-ins and the browser sign-in all reach the same account.
constexpr const char* demoEmail = "demo@ondalure.test";
constexpr const char* demoPassword = "demo-password";

/** Arms one of the service's test switches (admin path) for the next request of `kind`. */
bool armSwitch (const juce::String& serviceUrl, const juce::String& kind, const juce::String& name)
{
    // status stays 0 when no response arrives, so a connection that never opens counts as a
    // refusal just like a non-200 answer.
    int status = 0;
    // kind and name are pasted into the JSON body without escaping, so callers pass plain
    // identifiers such as "google" and "google_error".
    const auto stream = juce::URL (serviceUrl + "/admin/switch")
                            .withPOSTData ("{\"kind\": \"" + kind + "\", \"switch\": \"" + name + "\"}")
                            .createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                                                    .withExtraHeaders ("Content-Type: application/json")
                                                    .withConnectionTimeoutMs (2000)
                                                    .withStatusCode (&status));
    // True only when the request went through and the service answered exactly 200.
    return stream != nullptr && status == 200;
}

// Each test gets its own running service, a processor pointed at it, and an editor that is built
// only after the account address has been switched.
class SignInEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp stops the test before its body runs, so no test talks to a service
        // that failed to start.
        ASSERT_TRUE (service.isRunning());
        // Done before the editor exists, so the overlay and its sign-in flow see the local address
        // from the start.
        pointAccountAt (service.baseUrl());
        editor = std::make_unique<OndalureAudioProcessorEditor> (processor);
    }

    void TearDown() override
    {
        // The editor is released before the members are torn down, so its sign-in overlay and any
        // listener it owns end while the processor still exists.
        editor.reset();
        // The window-closing test replaces the opener; restoring it here keeps that recorder from
        // reaching later tests.
        ond::BrowserLauncher::setOpener ({});
    }

    // Writes both the stored website setting and the live auth client's base URL, because one test
    // switches to a different server after SetUp.
    void pointAccountAt (const juce::String& url)
    {
        auto* settings = ondtest::internals (processor).appProperties.getUserSettings();
        settings->setValue ("websiteUrl", url);
        settings->saveIfNeeded();

        // The base URL is changed under authLock, the lock taken around the account's auth client,
        // so a request running on another thread never sees it change mid-call.
        const juce::ScopedLock sl (ondtest::internals (processor).account.authLock);
        ondtest::internals (processor).account.authClient.setBaseUrl (url);
    }

    LoginOverlay& overlay() { return editor->loginOverlay; }

    void signInWithPassword (const juce::String& email, const juce::String& password)
    {
        overlay().emailEditor.setText (email);
        overlay().passwordEditor.setText (password);
        overlay().signInButton.onClick(); // as a click does, at once: the answer may come within one turn of the loop
        // The click handler sets loginBusy before it returns; the loop then waits up to 15 s for
        // the answer to clear it.
        ASSERT_TRUE (overlay().loginBusy);
        ASSERT_TRUE (ondtest::runMessageLoopUntil ([this] { return ! overlay().loginBusy; }, 15000));
    }

    bool waitUntilSignedIn()
    {
        // Waits for both the hidden overlay and the editor's signed-in flag, up to 20 s; it
        // returns false on timeout, so callers wrap it in ASSERT.
        return ondtest::runMessageLoopUntil ([this] { return ! overlay().isVisible() && editor->signedIn; }, 20000);
    }

    void expectAccountInHeader()
    {
        const auto account = processor.getAuthInfo();
        EXPECT_EQ (account.email, demoEmail);
        EXPECT_TRUE (account.tierLabel.isNotEmpty());
        // For example, a tier label T with 40 available credits gives T, then the separator, then
        // "40 credits".
        EXPECT_EQ (editor->statusLabel.getTooltip(), account.tierLabel + dot + juce::String (account.availableCredits) + " credits");
    }

    // Declared before the processor, so the service is constructed first and destroyed last,
    // outliving any request the processor makes.
    ondtest::ServiceProcess service { demoEmail, demoPassword };
    OndalureAudioProcessor processor { ondtest::offlineAddresses() };
    std::unique_ptr<OndalureAudioProcessorEditor> editor;
};
} // namespace

TEST_F (SignInEndToEnd, PasswordSignInHidesTheOverlayAndShowsTheAccount)
{
    // Before any sign-in the overlay covers the window and the header tooltip only prompts the
    // user to sign in.
    EXPECT_TRUE (overlay().isVisible());
    EXPECT_EQ (editor->statusLabel.getTooltip(), "Sign in to use Ondalure");

    // The e-mail keeps its surrounding spaces here and sign-in still succeeds, while the next test
    // shows that a padded password is refused.
    signInWithPassword ("  demo@ondalure.test  ", demoPassword);

    ASSERT_TRUE (waitUntilSignedIn());
    expectAccountInHeader();

    const auto account = processor.getAuthInfo();
    const auto menu = HeaderMenu::build (account, false);
    juce::PopupMenu::MenuItemIterator items (menu);
    ASSERT_TRUE (items.next());
    // The header menu's first item is the username, or the e-mail when the account has no
    // username.
    EXPECT_EQ (items.getItem().text, account.username.isNotEmpty() ? account.username : account.email);
}

TEST_F (SignInEndToEnd, RefusedSignInsShowTheirMessages)
{
    // Every case reuses the same overlay, so each one also proves the overlay returned to its idle
    // state after the previous refusal.
    struct Case { const char* email; const char* password; const char* message; };

    // The password is sent as typed: surrounding spaces make it wrong.
    for (auto c : { Case { "demo@ondalure.test", "wrong", "Wrong e-mail or password" },
                    Case { "demo@ondalure.test", " demo-password", "Wrong e-mail or password" },
                    Case { "", "demo-password", "Enter email and password" } })
    {
        overlay().emailEditor.setText (c.email);
        overlay().passwordEditor.setText (c.password);
        overlay().submit();
        // Waits for the busy flag, then gives updates posted after it clears 50 ms to land before
        // the label and buttons are read.
        ASSERT_TRUE (ondtest::runMessageLoopUntil ([this] { return ! overlay().loginBusy; }, 15000));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

        EXPECT_EQ (overlay().messageLabel.getText(), c.message);
        EXPECT_EQ (overlay().messageLabel.findColour (juce::Label::textColourId), LoginOverlay::errorColour);
        EXPECT_TRUE (overlay().isVisible());
        EXPECT_TRUE (overlay().signInButton.isEnabled());
        EXPECT_EQ (overlay().signInButton.getButtonText(), "Sign In");
    }
}

TEST_F (SignInEndToEnd, ASignInRefusedWithoutErrorTextShowsLoginFailed)
{
    // A service that answers "ok" without a session token.
    ondtest::LocalHttpServer bare (juce::MemoryBlock ("{\"ok\": true}", 12), "application/json");
    // The bare server answers every request with the same body, so the login reply has "ok" but
    // neither a token nor error text.
    pointAccountAt (bare.url());

    signInWithPassword (demoEmail, demoPassword);
    // With no error text in the reply, the overlay falls back to this generic message.
    EXPECT_EQ (overlay().messageLabel.getText(), "Login failed");
    EXPECT_TRUE (overlay().isVisible());
}

TEST_F (SignInEndToEnd, BrowserSignInThroughTheServiceSignsTheWindowIn)
{
    // The production launcher (xdg-open) hands the page to $BROWSER: a small program that
    // follows the service's redirect to the listener.
    setenv ("BROWSER", ONDALURE_TEST_BROWSER, 1);

    // The click runs the flow through the launcher's default opener, so the program named in
    // BROWSER follows the redirect; up to 20 s is allowed for that round trip.
    overlay().googleButton.triggerClick();
    // On timeout the overlay's message is printed, which names the step that failed.
    ASSERT_TRUE (waitUntilSignedIn()) << overlay().messageLabel.getText();

    expectAccountInHeader();
    // After a successful browser sign-in, both the Google flag and the busy flag are cleared.
    EXPECT_FALSE (overlay().googleLoginActive);
    EXPECT_FALSE (overlay().loginBusy);
    unsetenv ("BROWSER");
}

TEST_F (SignInEndToEnd, ServiceRefusalOfTheBrowserSignInIsShown)
{
    // Armed before the click, so the service answers the next Google start request with a refusal
    // that the listener receives as access_denied.
    ASSERT_TRUE (armSwitch (service.baseUrl(), "google", "google_error"));
    setenv ("BROWSER", ONDALURE_TEST_BROWSER, 1);

    overlay().googleButton.triggerClick();
    // The first wait proves the flow actually started; without it the second wait could pass at
    // once, before the click had any effect.
    ASSERT_TRUE (ondtest::runMessageLoopUntil ([this] { return overlay().googleLoginActive; }, 2000));
    ASSERT_TRUE (ondtest::runMessageLoopUntil ([this] { return ! overlay().googleLoginActive; }, 20000));

    EXPECT_EQ (overlay().messageLabel.getText(), "Google sign-in failed: access_denied");
    EXPECT_TRUE (overlay().isVisible());
    unsetenv ("BROWSER");
}

TEST_F (SignInEndToEnd, ClosingTheWindowWhileTheBrowserIsOpenEndsTheListenerQuietly)
{
    juce::String opened;
    // The recorder only captures the start URL and opens nothing, so no callback ever reaches the
    // listener.
    ond::BrowserLauncher::setOpener ([&opened] (const juce::String& url)
    {
        opened = url;
        return true;
    });

    overlay().googleButton.triggerClick();
    ASSERT_TRUE (ondtest::runMessageLoopUntil ([&] { return opened.isNotEmpty(); }));
    // The listener's port, read from the query of the recorded start URL.
    const auto port = ond::BrowserSignIn::parameter (opened, "port").getIntValue();

    // Destroying the editor while the listener waits must end that listener.
    editor.reset();

    // The port can be bound again only once the listener has released it; binding is retried for
    // up to 3 s.
    EXPECT_TRUE (ondtest::runMessageLoopUntil ([port]
    {
        juce::StreamingSocket probe;
        return probe.createListener (port, "127.0.0.1");
    }, 3000));
    // A listener ended this way leaves the processor signed out.
    EXPECT_FALSE (processor.signedIn());
}

TEST_F (SignInEndToEnd, SnapshotsOfTheSignInOverlayTheSignedInHeaderItsMenuAndTheAboutPanel)
{
    overlay().showMessage ("Enter email and password", LoginOverlay::errorColour);
    // The overlay is captured with an error message already shown, so the snapshot includes the
    // error colour.
    ondtest::snapshot (*editor, "signin_overlay", editor->getLocalBounds());

    signInWithPassword (demoEmail, demoPassword);
    ASSERT_TRUE (waitUntilSignedIn());
    // Only the top 90 pixels of the 1080-wide window, where the signed-in header sits.
    ondtest::snapshot (*editor, "signin_header", { 0, 0, 1080, 90 });

    editor->showHeaderMenu(); // drawn at once: headless, the menu would close when the loop runs
    // The region captures the right-hand part of the header, where the menu opens.
    ondtest::snapshot (*editor, "header_menu", { 680, 0, 400, 420 });
    juce::PopupMenu::dismissAllActiveMenus();
    // The menu is dismissed and the loop run for 100 ms, so the menu is gone before the about
    // panel is drawn.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    // The about panel's picture comes from the service's website.
    editor->showAbout();
    EXPECT_TRUE (editor->aboutOverlay.isVisible());
    // The picture is fetched asynchronously, so the snapshot waits up to 10 s until the panel
    // reports that it has the image.
    EXPECT_TRUE (ondtest::runMessageLoopUntil ([this] { return editor->aboutOverlay.hasAboutImage(); }, 10000));
    ondtest::snapshot (*editor, "about_panel", editor->getLocalBounds());
}
