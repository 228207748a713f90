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
} // namespace ond
