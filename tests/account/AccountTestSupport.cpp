/*
 * Test helpers that reach into a processor's internals to wait for its thread pool to drain and to
 * repoint its account client. They also read and write the "authSession" value directly in the
 * file given by ond::settingsFile(), stored as XML.
 */
#include "ProcessorInternals.h"
#include "AccountTestSupport.h"

#include "TestEnvironment.h"
#include "core/UserFolders.h"

namespace ondtest
{
namespace
{
juce::PropertiesFile::Options xmlOptions()
{
    juce::PropertiesFile::Options o;
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    return o;
}
} // namespace

bool settle (OndalureAudioProcessor& p, int timeoutMs)
{
    // Idle means the pool reports no jobs; the wait is bounded by timeoutMs.
    const auto idle = runMessageLoopUntil ([&p] { return ondtest::internals (p).pool.getNumJobs() == 0; }, timeoutMs);

    // Let completions posted by the last job run.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    // Reports whether the pool went idle, whatever the extra 30 ms dispatch did.
    return idle;
}

void useAccountService (OndalureAudioProcessor& p, const juce::String& baseUrl)
{
    settle (p);
    // The base URL is changed under the account's auth lock, after settle, so no start-up job is
    // using the client mid-change.
    const juce::ScopedLock sl (ondtest::internals (p).account.authLock);
    ondtest::internals (p).account.authClient.setBaseUrl (baseUrl);
}

juce::String storedSession()
{
    return juce::PropertiesFile (ond::settingsFile(), xmlOptions()).getValue ("authSession");
}

void storeSession (const juce::String& token)
{
    juce::PropertiesFile settings (ond::settingsFile(), xmlOptions());
    settings.setValue ("authSession", token);
    settings.saveIfNeeded();
}

void clearSettings()
{
    ond::settingsFile().deleteFile();
}
} // namespace ondtest
