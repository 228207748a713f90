/*
 * Builds the header's pop-up menu from the account state and carries out the item the user picks.
 * perform tries pagePath first, so any item with a page opens the browser at the website URL
 * followed by that path. Sign-out, host sync and about are handled after that. The account and
 * credit lines are added disabled, so they only display information.
 */
#include "editor/HeaderMenu.h"

#include "editor/AboutOverlay.h"
#include "editor/BrowserLauncher.h"
#include "plugin/PluginProcessor.h"

juce::PopupMenu HeaderMenu::build (const ond::AuthInfo& account, bool dawSync)
{
    juce::PopupMenu menu;

    if (account.loggedIn)
    {
        // Uses the username when there is one and falls back to the email. If both are empty, the
        // account line is left out.
        const auto name = account.username.isNotEmpty() ? account.username : account.email;

        if (name.isNotEmpty())
            menu.addItem (accountId, name, false);

        menu.addItem (creditsLineId, account.tierLabel + juce::String (juce::CharPointer_UTF8 ("  \xc2\xb7  "))
                                         + juce::String (account.availableCredits) + " credits", false);
        menu.addItem (myAccountId, "My Account");
        menu.addItem (logOutId, "Log Out");
    }
    else
    {
        menu.addItem (accountId, juce::CharPointer_UTF8 ("Account \xe2\x80\x94 not signed in"), false);
    }

    menu.addSeparator();
    menu.addItem (upgradeId, "Upgrade Membership");
    menu.addItem (buyCreditsId, "Buy Credits");
    menu.addSeparator();
    // The tick mirrors the current host-sync flag.
    menu.addItem (syncId, "Sync DAW playback", true, dawSync);
    menu.addSeparator();
    menu.addItem (websiteId, AboutOverlay::makerName);
    menu.addItem (aboutId, "About ondalure");
    menu.addItem (updateId, "Software Update");
    return menu;
}

std::optional<juce::String> HeaderMenu::pagePath (int itemId)
{
    switch (itemId)
    {
        case myAccountId:  return juce::String ("/me");
        case upgradeId:    return juce::String ("/pricing");
        case buyCreditsId: return juce::String ("/credits");
        case updateId:     return juce::String ("/download");
        // An empty path rather than nullopt, so perform opens the website's root.
        case websiteId:    return juce::String();
        default:           return std::nullopt;
    }
}

void HeaderMenu::perform (int itemId, OndalureAudioProcessor& processor, const std::function<void()>& showAbout)
{
    // Any path that is present counts here, the empty one included.
    if (const auto path = pagePath (itemId))
    {
        ond::BrowserLauncher::open (processor.getWebsiteUrl() + *path);
    }
    else if (itemId == logOutId)
    {
        processor.logout();
    }
    else if (itemId == syncId)
    {
        processor.setDawSync (! processor.isDawSyncOn());
    }
    else if (itemId == aboutId && showAbout)
    {
        showAbout();
    }
}
