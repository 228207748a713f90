#include "account/RemoteConfig.h"

#include <gtest/gtest.h>

TEST (FindLink, PairsEachMarkerWithTheNextLink)
{
    const juce::String nav = R"(<nav>
        <a class="item" href=" http://127.0.0.1:8000/ ">Home page</a>
        <a CLASS="ITEM" href="http://127.0.0.1:8000/login">Login</a>
        <a class="item" href="http://127.0.0.1:8000/signup">register now</a>
        <a class="item" href="/two-words">Log in</a>
    </nav>)";

    // An item whose link opener comes before its own marker: the marker is paired with
    // the next item's link, and that link with the next item's label.
    const juce::String swapped = R"(<a href="/first" class="item">First</a><a class="item" href="/second">Second</a>)";

    const juce::String nested = R"(<a class="item" href="/home"><span>Home</span></a>)";

    const struct { const char* name; juce::String page; const char* label; const char* link; } cases[] = {
        { "label with more words", nav, "Home", "http://127.0.0.1:8000/" },
        { "marker in any case", nav, "Login", "http://127.0.0.1:8000/login" },
        { "label in any case", nav, "Register", "http://127.0.0.1:8000/signup" },
        { "two words do not make Login", R"(<a class="item" href="/x">Log in</a>)", "Login", "" },
        { "marker after its own link", swapped, "First", "" },
        { "that link goes with the next label", swapped, "Second", "/second" },
        { "a nested tag hides the label", nested, "Home", "" },
        { "no marker", R"(<a href="/home">Home</a>)", "Home", "" },
        { "unclosed link", R"(<a class="item" href="/home)", "Home", "" },
        { "empty page", "", "Home", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ond::findLink (c.page, c.label), juce::String (c.link)) << c.name;
}

TEST (FindLink, OnlyTheFirstMatchCounts)
{
    const juce::String page = R"(<a class="item" href="/a">Home</a><a class="item" href="/b">Home</a>)";
    EXPECT_EQ (ond::findLink (page, "Home"), "/a");

    const auto links = ond::RemoteConfig::fromPage (R"(<a class="item" href="/h">Home</a><a class="item" href="/r">Register</a>)");
    EXPECT_EQ (links.home, "/h");
    EXPECT_EQ (links.login, "");
    EXPECT_EQ (links.registration, "/r");
}

TEST (RemoteConfig, KeepsOnlyWebAddressesOnTrustedHosts)
{
    const struct { const char* link; bool kept; } cases[] = {
        { "http://127.0.0.1:8000/", true },
        { "HTTPS://Accounts.Ondalure.test/login", true },
        { "http://accounts.ondalure.test", true },
        { "http://other.example/", false },
        { "http://accounts.ondalure.test.other.example/", false },
        { "http://127.0.0.1:8000@other.example/", false },
        { "http://other.example\\@127.0.0.1/", false },
        { "http://127.0.0.1:/", false },
        { "ftp://127.0.0.1/", false },
        { "file:///home", false },
        { "javascript:alert(1)", false },
        { "/login", false },
        { "", false },
    };

    const juce::StringArray trusted { "127.0.0.1", "accounts.ondalure.test" };

    for (const auto& c : cases)
    {
        const auto kept = ond::RemoteConfig { c.link, c.link, c.link }.onlyOnHosts (trusted);
        const juce::String expected (c.kept ? c.link : "");
        EXPECT_EQ (kept.home, expected) << c.link;
        EXPECT_EQ (kept.login, expected) << c.link;
        EXPECT_EQ (kept.registration, expected) << c.link;
    }
}
