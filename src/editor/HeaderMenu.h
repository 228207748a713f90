#pragma once

#include "account/AuthInfo.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

class OndalureAudioProcessor;

/** The header menu behind the window's menu button: the account, its credits, the
    website's account pages, host sync, about and update. Message thread only.
*/
class HeaderMenu
{
public:
    enum ItemId
    {
        accountId = 1,
        creditsLineId = 2,
        logOutId = 7,
        websiteId = 8,
        syncId = 9,
        aboutId = 10,
        upgradeId = 11,
        buyCreditsId = 12,
        updateId = 13,
        myAccountId = 14
    };

    /** The menu for the published account and the host-sync flag. */
    static juce::PopupMenu build (const ond::AuthInfo& account, bool dawSync);

    /** Carries out the chosen item: opens a website page, signs out, toggles host sync
        (stored in the settings) or calls `showAbout`. 0 (nothing chosen) does nothing.
    */
    static void perform (int itemId, OndalureAudioProcessor&, const std::function<void()>& showAbout);

    /** The website page of an item that opens one ("" for the home page), else nothing. */
    static std::optional<juce::String> pagePath (int itemId);
};
