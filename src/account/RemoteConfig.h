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

    /** The same links, each kept only when it is an http(s) address on one of `trustedHosts`
        (compared ignoring case) and emptied otherwise. Any thread.
    */
    RemoteConfig onlyOnHosts (const juce::StringArray& trustedHosts) const;
};

/** The host of an absolute http:// or https:// address, without port; empty for any other
    address, and for one whose authority holds user information ("@") or characters no host
    name has, so that the host is the one a browser would contact. Any thread.
*/
juce::String webAddressHost (const juce::String& address);

/** The address of the first navigation item whose label begins with `name` (ignoring
    case): an item is a `class="item"` marker followed by the next `href="..."` and the
    text after the next ">" (up to 79 characters). Empty when none matches. Any thread.
*/
juce::String findLink (const juce::String& page, const juce::String& name);
} // namespace ond
