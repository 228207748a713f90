/*
 * Fetches the configuration page on a pool thread and keeps only the links on the page's own host
 * or the built-in service's host. It stores those links in the user settings, points the account
 * session at the new home address, then asks on the message thread for a heartbeat. Each step
 * after the page read is skipped once the shared alive flag is cleared. websiteUrl reads back the
 * stored address, falling back to the built-in one.
 */
#include "RemoteConfigFetcher.h"

#include "account/AsyncCall.h"
#include "account/BoundedRead.h"
#include "account/RemoteConfig.h"
#include "account/RequestDeadlines.h"
#include "core/CaughtJob.h"

namespace ond
{
RemoteConfigFetcher::RemoteConfigFetcher (AccountSession& account, juce::ThreadPool& workers,
                                          juce::ApplicationProperties& userSettings,
                                          std::shared_ptr<std::atomic<bool>> aliveFlag, const juce::String& builtInWebsite)
    : session (account), pool (workers), settings (userSettings), alive (std::move (aliveFlag)), builtIn (builtInWebsite)
{
}

void RemoteConfigFetcher::fetch (const juce::URL& page)
{
    addCaughtJob (pool, [this, flag = alive, page]
    {
        // The page is read with RequestDeadline::pageMs and a predicate that turns false once the
        // alive flag is cleared.
        WatchedRequest request (page, juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                                          .withConnectionTimeoutMs (8000)
                                          .withNumRedirectsToFollow (5),
                                RequestDeadline::pageMs, [flag] { return flag->load(); });

        juce::String text;
        if (! readTextBounded (request, text) || ! flag->load() || text.isEmpty())
            return;

        // A link may name only the configuration page's own host or the built-in service's:
        // whoever answers on the configuration address must not become the address that
        // later receives passwords and sessions.
        const auto links = RemoteConfig::fromPage (text).onlyOnHosts (
            { webAddressHost (page.toString (false)), webAddressHost (builtIn) });

        if (! flag->load())
            return;

        // Links are filtered before they are stored, so an address outside the allowed hosts is
        // never saved; links that were not found keep their stored values.
        if (auto* stored = settings.getUserSettings())
        {
            if (links.home.isNotEmpty())         stored->setValue ("websiteUrl", links.home);
            if (links.login.isNotEmpty())        stored->setValue ("loginUrl", links.login);
            if (links.registration.isNotEmpty()) stored->setValue ("registerUrl", links.registration);
            stored->saveIfNeeded();
        }

        if (links.home.isEmpty())
            return;

        session.setBaseUrl (links.home);

        // Confirm the stored session against the address just learned.
        callAsyncWhileAlive (alive, [this]
        {
            // hasSession is read on the message thread just before the heartbeat starts, not when
            // the page was read.
            if (session.hasSession)
                session.doHeartbeat();
        });
    }, [report = session.onFailure] (const juce::String& why)
    {
        // session.onFailure is copied when fetch is called, so a reporter set later is not used
        // for this fetch.
        if (report)
            report ("Couldn't read the configuration page: " + why);
    });
}

juce::String RemoteConfigFetcher::websiteUrl() const
{
    auto url = builtIn;

    if (auto* stored = settings.getUserSettings())
        url = stored->getValue ("websiteUrl", url);

    while (url.endsWithChar ('/'))
        url = url.dropLastCharacters (1);

    return url;
}
} // namespace ond
