/*
 * Pulls the Home, Login and Register links out of a web page by plain text search rather than HTML
 * parsing. fromPage calls findLink once per label. onlyOnHosts then empties each link whose host,
 * as webAddressHost extracts it, is not in a trusted list.
 */
#include "RemoteConfig.h"

namespace ond
{
juce::String findLink (const juce::String& page, const juce::String& name)
{
    static const juce::String marker ("class=\"item\"");
    static const juce::String opener ("href=\"");

    int from = 0;

    for (;;)
    {
        // The marker is matched ignoring case, but the href and the label after it are matched as
        // written. The href taken is the next one anywhere after the marker.
        const auto markerAt = page.indexOfIgnoreCase (from, marker);
        if (markerAt < 0)
            return {};

        const auto openerAt = page.indexOf (markerAt, opener);
        if (openerAt < 0)
            return {};

        const auto closeAt = page.indexOfChar (openerAt + opener.length(), '"');
        if (closeAt < 0)
            return {};

        const auto link = page.substring (openerAt + opener.length(), closeAt).trim();
        // Searching on from the closing quote skips an item that did not match and looks at each
        // item once, so the loop ends when no marker is left.
        from = closeAt;

        const auto tagEnd = page.indexOfChar (closeAt, '>');
        const auto label = tagEnd < 0 ? juce::String() : page.substring (tagEnd + 1, tagEnd + 1 + 79).trim();

        if (label.startsWithIgnoreCase (name))
            return link;
    }
}

RemoteConfig RemoteConfig::fromPage (const juce::String& page)
{
    return { findLink (page, "Home"), findLink (page, "Login"), findLink (page, "Register") };
}

RemoteConfig RemoteConfig::onlyOnHosts (const juce::StringArray& trustedHosts) const
{
    const auto keep = [&trustedHosts] (const juce::String& link)
    {
        const auto host = webAddressHost (link);
        return host.isNotEmpty() && trustedHosts.contains (host, true) ? link : juce::String();
    };

    return { keep (home), keep (login), keep (registration) };
}

juce::String webAddressHost (const juce::String& address)
{
    juce::String rest;

    for (auto* scheme : { "http://", "https://" })
        if (address.startsWithIgnoreCase (scheme))
            rest = address.substring (juce::String (scheme).length());

    const auto authority = rest.upToFirstOccurrenceOf ("/", false, false)
                               .upToFirstOccurrenceOf ("?", false, false)
                               .upToFirstOccurrenceOf ("#", false, false);
    const auto host = authority.upToFirstOccurrenceOf (":", false, false);
    const auto port = authority.fromFirstOccurrenceOf (":", false, false);

    if (host.isEmpty() || ! host.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-")
        || ! port.containsOnly ("0123456789") || (authority.containsChar (':') && port.isEmpty()))
        return {};

    return host.toLowerCase();
}
} // namespace ond
