#pragma once

#include "account/AccountSession.h"

namespace ond
{
/** The plug-in's remote configuration: the website's navigation names the addresses of
    the account service and of the sign-in and registration pages, kept in the user
    settings ("websiteUrl", "loginUrl", "registerUrl").
*/
class RemoteConfigFetcher
{
public:
    /** Fetches on `pool`, stores into `settings` and points `account` at the home link;
        `builtInWebsite` is the website's address until a page names another.
    */
    RemoteConfigFetcher (AccountSession& account, juce::ThreadPool& pool, juce::ApplicationProperties& settings,
                         std::shared_ptr<std::atomic<bool>> alive, const juce::String& builtInWebsite);

    /** Queues the one fetch of the configuration page `page`. Links that are not http(s)
        addresses on the page's own host or the built-in website's are ignored. Any thread.
    */
    void fetch (const juce::URL& page);

    /** The website's address without a trailing "/": the "websiteUrl" setting, else the
        built-in address. Message thread.
    */
    juce::String websiteUrl() const;

private:
    AccountSession& session;
    juce::ThreadPool& pool;
    juce::ApplicationProperties& settings;
    std::shared_ptr<std::atomic<bool>> alive;
    const juce::String builtIn;

    JUCE_DECLARE_NON_COPYABLE (RemoteConfigFetcher)
};
} // namespace ond
