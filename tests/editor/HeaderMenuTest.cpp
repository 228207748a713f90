/*
 * Checks the header menu two ways. First, the items build creates, flattened to text lines, are
 * compared against the account and the sync setting. Second, perform's effect is checked for each
 * item id, with the browser opener swapped to collect the pages it opens.
 */
#include "ProcessorInternals.h"
#include "editor/HeaderMenu.h"

#include "TestEnvironment.h"
#include "editor/BrowserLauncher.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>


namespace
{
/** The menu as lines "id|text|enabled|ticked", separators as "-". */
juce::StringArray describe (const juce::PopupMenu& menu)
{
    juce::StringArray lines;

    // Each item becomes "id|text|on/off" plus "|ticked" if ticked, and separators become "-", so
    // whole menus compare as string arrays.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        lines.add (item.isSeparator ? juce::String ("-")
                                    : juce::String (item.itemID) + "|" + item.text + "|" + (item.isEnabled ? "on" : "off")
                                          + (item.isTicked ? "|ticked" : ""));
    }

    return lines;
}

// A signed-in Pro account with 500 credits, 470 of them available; the menu's credits line shows
// the available figure.
ond::AuthInfo signedIn (const char* username, const char* email)
{
    ond::AuthInfo info;
    info.loggedIn = true;
    info.username = username;
    info.email = email;
    info.tierLabel = "Pro";
    info.credits = 500;
    info.availableCredits = 470;
    return info;
}

// Every case ends with these entries.
const juce::StringArray tail { "-", "11|Upgrade Membership|on", "12|Buy Credits|on", "-" };
} // namespace

TEST (HeaderMenu, EntriesFollowTheAccountAndTheSyncSetting)
{
    const juce::String dot (juce::CharPointer_UTF8 ("  \xc2\xb7  "));
    const juce::String credits ("2|Pro" + dot + "470 credits|off");

    struct Case { ond::AuthInfo account; bool sync; juce::StringArray head; const char* syncLine; };

    // The first item shows the username if set, otherwise the email, and is left out when both are
    // empty. Signed out, only the disabled account line stays above the tail. The sync line is
    // ticked exactly when sync is on.
    for (const auto& c : { Case { signedIn ("maria", "m@example.test"), true,
                                  { "1|maria|off", credits, "14|My Account|on", "7|Log Out|on" }, "9|Sync DAW playback|on|ticked" },
                           Case { signedIn ("", "m@example.test"), false,
                                  { "1|m@example.test|off", credits, "14|My Account|on", "7|Log Out|on" }, "9|Sync DAW playback|on" },
                           Case { signedIn ("", ""), false, { credits, "14|My Account|on", "7|Log Out|on" }, "9|Sync DAW playback|on" },
                           Case { ond::AuthInfo(), true,
                                  { juce::String::fromUTF8 ("1|Account \xe2\x80\x94 not signed in|off") }, "9|Sync DAW playback|on|ticked" } })
    {
        auto expected = c.head;
        expected.addArray (tail);
        expected.addArray ({ c.syncLine, "-", "8|Ondalure Project|on", "10|About ondalure|on", "13|Software Update|on" });

        EXPECT_EQ (describe (HeaderMenu::build (c.account, c.sync)), expected) << c.account.username << c.account.email;
    }
}

TEST (HeaderMenu, ItemsOpenTheWebsitePagesAndToggleSync)
{
    OndalureAudioProcessor processor { ondtest::offlineAddresses() };
    juce::StringArray opened;
    ond::BrowserLauncher::setOpener ([&opened] (const juce::String& url)
    {
        opened.add (url);
        return true;
    });

    int aboutShown = 0;
    const std::function<void()> showAbout = [&aboutShown] { ++aboutShown; };

    // Ids 0, 1 and 2 open nothing. The five website ids open their pages in call order, and id 10
    // calls showAbout once.
    for (auto id : { 14, 11, 12, 13, 8, 10, 0, 1, 2 })
        HeaderMenu::perform (id, processor, showAbout);

    ond::BrowserLauncher::setOpener ({});
    const auto site = processor.getWebsiteUrl();
    const juce::String pages[] = { site + "/me", site + "/pricing", site + "/credits", site + "/download", site };
    EXPECT_EQ (opened, juce::StringArray (pages, 5));
    EXPECT_EQ (aboutShown, 1);

    const auto before = processor.isDawSyncOn();
    HeaderMenu::perform (HeaderMenu::syncId, processor, showAbout);
    EXPECT_NE (processor.isDawSyncOn(), before);
    // The stored default is `before`, so this passes only if "dawSync" was actually written with
    // the flipped value.
    EXPECT_EQ (ondtest::internals (processor).appProperties.getUserSettings()->getBoolValue ("dawSync", before), ! before);

    HeaderMenu::perform (HeaderMenu::syncId, processor, showAbout);
    EXPECT_EQ (processor.isDawSyncOn(), before);
}
