#include "ProcessorInternals.h"
#include "AccountTestSupport.h"
#include "ScriptedPeer.h"
#include "TestEnvironment.h"
#include "core/UserFolders.h"

#include <gtest/gtest.h>

using ondtest::ScriptedPeer;

namespace
{
std::string navigation (const juce::String& home)
{
    return (R"(<html><nav><a class="item" href=")" + home + R"(">Home</a>
               <a class="item" href="http://127.0.0.1:1/login">Login</a>
               <a class="item" href="http://127.0.0.1:1/register">Register</a></nav></html>)").toStdString();
}

juce::String setting (OndalureAudioProcessor& p, const char* key)
{
    return ondtest::internals (p).appProperties.getUserSettings()->getValue (key);
}

class ProcessorRemoteConfig : public ::testing::Test
{
protected:
    void SetUp() override { ondtest::clearSettings(); }
    void TearDown() override { ondtest::clearSettings(); }
};
} // namespace

TEST_F (ProcessorRemoteConfig, HomeLinkBecomesTheServiceAddress)
{
    for (const auto withSession : { false, true })
    {
        ondtest::clearSettings();

        if (withSession)
            ondtest::storeSession ("tok-r");

        ScriptedPeer site;
        site.reply ("/", 200, navigation (site.url() + "/"), "text/html");
        site.reply ("/api/auth/heartbeat", 200, R"({"ok": true})");

        OndalureAudioProcessor p { ondtest::offlineAddresses() };
        ondtest::settle (p);
        p.fetchRemoteConfig (juce::URL (site.url() + "/"));
        ondtest::settle (p);
        ondtest::settle (p);

        EXPECT_EQ (setting (p, "websiteUrl"), site.url() + "/") << "stored as found";
        EXPECT_EQ (setting (p, "loginUrl"), "http://127.0.0.1:1/login");
        EXPECT_EQ (setting (p, "registerUrl"), "http://127.0.0.1:1/register");
        EXPECT_EQ (p.getWebsiteUrl(), site.url());

        {
            const juce::ScopedLock sl (ondtest::internals (p).account.authLock);
            EXPECT_EQ (ondtest::internals (p).account.authClient.baseUrl, site.url());
        }

        EXPECT_EQ (site.hits ("/api/auth/heartbeat"), withSession ? 1 : 0)
            << "the stored session is confirmed against the new address, and only then";
    }
}

TEST_F (ProcessorRemoteConfig, APageWithoutLinksChangesNothing)
{
    ScriptedPeer site;
    site.reply ("/", 200, "<html>maintenance</html>", "text/html");

    // The built-in website address, which nothing here contacts.
    auto addresses = ondtest::offlineAddresses();
    addresses.service = ONDALURE_SERVICE_URL;
    OndalureAudioProcessor p { addresses };
    ondtest::useAccountService (p, "http://127.0.0.1:9");
    p.fetchRemoteConfig (juce::URL (site.url() + "/"));
    ondtest::settle (p);

    EXPECT_FALSE (ondtest::internals (p).appProperties.getUserSettings()->containsKey ("websiteUrl"));
    EXPECT_EQ (p.getWebsiteUrl(), ONDALURE_SERVICE_URL);
    const juce::ScopedLock sl (ondtest::internals (p).account.authLock);
    EXPECT_EQ (ondtest::internals (p).account.authClient.baseUrl, "http://127.0.0.1:9");
}

TEST_F (ProcessorRemoteConfig, LinksToAnotherHostOrSchemeChangeNothing)
{
    for (const auto* home : { "http://other.example/", "https://127.0.0.1.other.example/", "ftp://127.0.0.1/",
                              "file:///tmp/", "javascript:alert(1)//127.0.0.1" })
    {
        ondtest::clearSettings();
        ondtest::storeSession ("tok-r");

        ScriptedPeer site;
        const juce::String page = R"(<nav><a class="item" href=")" + juce::String (home) + R"(">Home</a>
            <a class="item" href=")" + juce::String (home) + R"(login">Login</a>
            <a class="item" href=")" + juce::String (home) + R"(register">Register</a></nav>)";
        site.reply ("/", 200, page.toStdString(), "text/html");

        OndalureAudioProcessor p { ondtest::offlineAddresses() };
        ondtest::useAccountService (p, "http://127.0.0.1:9");
        p.fetchRemoteConfig (juce::URL (site.url() + "/"));
        ondtest::settle (p);
        ASSERT_EQ (site.hits ("/"), 1) << home;

        for (auto* key : { "websiteUrl", "loginUrl", "registerUrl" })
            EXPECT_FALSE (ondtest::internals (p).appProperties.getUserSettings()->containsKey (key)) << home << " " << key;

        const juce::ScopedLock sl (ondtest::internals (p).account.authLock);
        EXPECT_EQ (ondtest::internals (p).account.authClient.baseUrl, "http://127.0.0.1:9") << home;
    }
}

TEST_F (ProcessorRemoteConfig, AProcessorGoneWhileThePageLoadsWritesNothing)
{
    ScriptedPeer site;
    site.on ("/", [&site] (const httplib::Request&, httplib::Response& res)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (300));
        res.set_content (navigation (site.url()), "text/html");
    });

    {
        OndalureAudioProcessor p { ondtest::offlineAddresses() };
        ondtest::settle (p);
        p.fetchRemoteConfig (juce::URL (site.url() + "/"));
        ondtest::runMessageLoopUntil ([&site] { return site.hits ("/") > 0; });
    }

    juce::PropertiesFile::Options o;
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    EXPECT_FALSE (juce::PropertiesFile (ond::settingsFile(), o).containsKey ("websiteUrl"));
}
