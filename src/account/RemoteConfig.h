#pragma once

#include <juce_core/juce_core.h>

namespace ond
{
/** The navigation links of the maker's website home page that configure the plug-in:
    the account service's home, its sign-in page and its registration page.
*/
struct RemoteConfig
{
    juce::String home, login, registration;

    /** Finds the three links ("Home", "Login", "Register") in a page. Any thread. */
    static RemoteConfig fromPage (const juce::String& page);
};

/** The address of the first navigation item whose label begins with `name` (ignoring
    case): an item is a `class="item"` marker followed by the next `href="..."` and the
    text after the next ">" (up to 79 characters). Empty when none matches. Any thread.
*/
juce::String findLink (const juce::String& page, const juce::String& name);
} // namespace ond
