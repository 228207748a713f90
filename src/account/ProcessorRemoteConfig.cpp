// The processor's remote configuration: the website's navigation names the addresses of
// the account service and of the sign-in and registration pages.

#include "plugin/PluginProcessor.h"

#include "account/BoundedRead.h"
#include "account/RemoteConfig.h"

void OndalureAudioProcessor::fetchRemoteConfig (const juce::URL& page)
{
    pool.addJob ([this, flag = alive, page]
    {
        // This pool thread may block up to 8 s to connect, following at most 5 redirects. The
        // alive flag is checked after each blocking step so that a closed processor changes no
        // settings.
        const auto stream = page.createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                                                        .withConnectionTimeoutMs (8000)
                                                        .withNumRedirectsToFollow (5));
        if (stream == nullptr || ! flag->load())
            return;

        juce::String text;
        if (! ond::readTextBounded (*stream, text) || ! flag->load() || text.isEmpty())
            return;

        const auto links = ond::RemoteConfig::fromPage (text);

        if (! flag->load())
            return;

        // Only the links that were found overwrite stored values; a missing link keeps whatever
        // was stored before.
        if (auto* settings = appProperties.getUserSettings())
        {
            if (links.home.isNotEmpty())         settings->setValue ("websiteUrl", links.home);
            if (links.login.isNotEmpty())        settings->setValue ("loginUrl", links.login);
            if (links.registration.isNotEmpty()) settings->setValue ("registerUrl", links.registration);
            settings->saveIfNeeded();
        }

        if (links.home.isEmpty())
            return;

        {
            const juce::ScopedLock sl (authLock);
            // The base address changes under authLock, so it never changes while a request on
            // authClient is in flight.
            authClient.setBaseUrl (links.home);
        }

        // Confirm the stored session against the address just learned.
        postAsync ([this]
        {
            if (hasSession)
                doHeartbeat();
        });
    });
}

juce::String OndalureAudioProcessor::getWebsiteUrl() const
{
    juce::String url (ONDALURE_SERVICE_URL);

    if (auto* settings = const_cast<juce::ApplicationProperties&> (appProperties).getUserSettings())
        url = settings->getValue ("websiteUrl", url);

    while (url.endsWithChar ('/'))
        url = url.dropLastCharacters (1);

    return url;
}
