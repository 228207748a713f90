/*
 * Checks the website half of the service over plain HTTP: the home page's navigation links read
 * the way the plug-in reads them, the static pages and the PNG picture, cookie-based registration
 * and credit purchase, and the browser sign-in that redirects a session to a loopback port. Each
 * test builds its own service process as a fixture member, so accounts made in one test are not
 * seen in another. findLink mirrors the plug-in's parsing so a change in the page's markup shows
 * up here.
 */
#include "ServiceTestHelpers.h"

#include <gtest/gtest.h>

namespace ondtest
{
namespace
{
/** The plug-in's reading of the home page: the first item marker, the next link opener after
    it, the address up to the quote, the label after the next ">". */
std::string findLink (const juce::String& page, const juce::String& name)
{
    int from = 0;
    for (;;)
    {
        // The search for the next marker starts after the previous link's closing quote, so each
        // item is examined once and a non-matching label moves on to the next item.
        const auto marker = page.indexOfIgnoreCase (from, "class=\"item\"");
        if (marker < 0) return {};
        const auto opener = page.indexOf (marker, "href=\"");
        if (opener < 0) return {};
        // Six is the length of the href=" opener; the address runs from after it to the next
        // quote.
        const auto close = page.indexOfChar (opener + 6, '"');
        if (close < 0) return {};
        const auto link = page.substring (opener + 6, close).trim();
        from = close;
        const auto gt = page.indexOfChar (close, '>');
        // The label is the trimmed text of up to 79 characters after the next ">", matched by
        // case-insensitive prefix, so "Login" would also match a label such as "Login now".
        const auto label = gt < 0 ? juce::String() : page.substring (gt + 1, gt + 80).trim();
        if (label.startsWithIgnoreCase (name))
            return link.toStdString();
    }
}

class WebsiteTest : public ::testing::Test
{
protected:
    // A member, not static, so every test starts its own service and gets fresh accounts.
    ServiceProcess service { "demo@ondalure.test", "demo-password" };
    httplib::Client client { "127.0.0.1", service.port() };

    void SetUp() override { ASSERT_TRUE (service.isRunning()); }
};

TEST_F (WebsiteTest, HomeNavigationCarriesTheLinksThePlugInReads)
{
    const auto home = client.Get ("/");
    ASSERT_TRUE (home);
    EXPECT_EQ (home->status, 200);
    const auto page = juce::String (home->body);

    // The links must be absolute addresses under the service's base URL, not relative paths.
    EXPECT_EQ (findLink (page, "Home"), service.baseUrl() + "/");
    EXPECT_EQ (findLink (page, "Login"), service.baseUrl() + "/login");
    EXPECT_EQ (findLink (page, "Register"), service.baseUrl() + "/register");

    for (auto* path : { "/login", "/register", "/pricing", "/credits", "/download" })
    {
        const auto res = client.Get (path);
        ASSERT_TRUE (res) << path;
        EXPECT_EQ (res->status, 200) << path;
    }
}

TEST_F (WebsiteTest, AboutPictureIsAPng)
{
    const auto res = client.Get ("/about.png");
    ASSERT_TRUE (res);
    EXPECT_EQ (res->status, 200);
    EXPECT_EQ (res->get_header_value ("Content-Type"), "image/png");
    ASSERT_GT (res->body.size(), 8u);
    EXPECT_EQ (res->body.substr (0, 8), std::string ("\x89PNG\r\n\x1a\n", 8));
}

TEST_F (WebsiteTest, RegistrationCreatesAnAccountThatSignsInAndBuysCredits)
{
    const auto created = client.Post ("/register", httplib::Params { { "email", "new@ondalure.test" },
                                                                     { "username", "New" },
                                                                     { "password", "long enough" } });
    ASSERT_TRUE (created);
    EXPECT_EQ (created->status, 303);
    // Registration answers with a 303 redirect and a session cookie in Set-Cookie.
    const auto cookie = created->get_header_value ("Set-Cookie");
    ASSERT_NE (cookie.find ("ond_session="), std::string::npos);

    const auto session = signIn (client, "new@ondalure.test", "long enough");
    ASSERT_FALSE (session.empty());
    auto beat = postJson (client, "/api/auth/heartbeat", "{\"session_token\": \"" + session + "\"}");
    EXPECT_EQ (beat.body["tier"].toString(), "basic");
    const auto before = (int) beat.body["credits"];

    // Only the name=value part before the first ";" is sent back, dropping the cookie's
    // attributes.
    const httplib::Headers withCookie { { "Cookie", cookie.substr (0, cookie.find (';')) } };
    const auto me = client.Get ("/me", withCookie);
    ASSERT_TRUE (me);
    EXPECT_EQ (me->status, 200);
    EXPECT_NE (me->body.find ("new@ondalure.test"), std::string::npos);

    const auto bought = client.Post ("/credits", withCookie, httplib::Params { { "amount", "500" } });
    ASSERT_TRUE (bought);
    EXPECT_EQ (bought->status, 303);
    beat = postJson (client, "/api/auth/heartbeat", "{\"session_token\": \"" + session + "\"}");
    EXPECT_EQ ((int) beat.body["credits"], before + 500);

    // Registering the same email again gives 409; without the cookie a purchase gives 401 and /me
    // redirects with 303.
    const auto again = client.Post ("/register", httplib::Params { { "email", "new@ondalure.test" }, { "password", "long enough" } });
    EXPECT_EQ (again->status, 409);
    EXPECT_EQ (client.Post ("/credits", httplib::Params { { "amount", "500" } })->status, 401);
    EXPECT_EQ (client.Get ("/me")->status, 303);
}

TEST_F (WebsiteTest, BrowserSignInRedirectsToTheLoopbackListener)
{
    const auto start = client.Get ("/api/auth/google/start?port=53685&state=0123456789abcdef0123456789abcdef");
    ASSERT_TRUE (start);
    EXPECT_EQ (start->status, 302);

    const auto location = juce::String (start->get_header_value ("Location"));
    EXPECT_TRUE (location.startsWith ("http://127.0.0.1:53685/")) << location;
    EXPECT_TRUE (location.contains ("state=0123456789abcdef0123456789abcdef"));
    // The session is the Location text after "session=" up to the next "&".
    const auto session = location.fromFirstOccurrenceOf ("session=", false, false).upToFirstOccurrenceOf ("&", false, false);
    ASSERT_TRUE (session.isNotEmpty());

    const auto beat = postJson (client, "/api/auth/heartbeat", "{\"session_token\": \"" + session.toStdString() + "\"}");
    EXPECT_EQ (beat.status, 200);
    EXPECT_EQ (beat.body["email"].toString(), "demo@ondalure.test");

    // With this switch the redirect carries an error and no session.
    armSwitch (client, "google", "google_error");
    const auto refused = client.Get ("/api/auth/google/start?port=53685&state=abc");
    const auto refusedLocation = juce::String (refused->get_header_value ("Location"));
    EXPECT_TRUE (refusedLocation.contains ("error=")) << refusedLocation;
    EXPECT_FALSE (refusedLocation.contains ("session="));

    // Refused with 400: a missing port, ports 80 and 8000, a state holding an encoded line break,
    // and a missing state.
    for (auto* bad : { "/api/auth/google/start?state=abc", "/api/auth/google/start?port=80&state=abc",
                       "/api/auth/google/start?port=8000&state=abc",
                       "/api/auth/google/start?port=53685&state=a%0d%0aSet-Cookie:x", "/api/auth/google/start?port=53685" })
        EXPECT_EQ (client.Get (bad)->status, 400) << bad;
}
} // namespace
} // namespace ondtest
