// The plan's number of parts, as the local account service grants it per tier, on the real
// window's next/new button.

#include "ProcessorInternals.h"
#include "LocalService.h"
#include "StemsTestSupport.h"
#include "TestEnvironment.h"
#include "account/AccountTestSupport.h"
#include "editor/PluginEditor.h"

#include <gtest/gtest.h>

using ondtest::LocalService;

namespace
{
/** Moves the demo account to `tier` on the service's admin path and refreshes the plug-in's copy. */
bool setTier (const LocalService& service, OndalureAudioProcessor& p, const juce::String& tier)
{
    const auto body = R"({"email": ")" + juce::String (LocalService::demoEmail) + R"(", "tier": ")" + tier
                      + R"(", "credits": 1000})";
    int status = 0;
    const auto stream = juce::URL (service.url() + "/admin/account")
                            .withPOSTData (body)
                            .createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                                                    .withExtraHeaders ("Content-Type: application/json")
                                                    .withConnectionTimeoutMs (5000)
                                                    .withStatusCode (&status));
    if (stream == nullptr || status != 200)
        return false;

    p.doHeartbeat();
    ondtest::settle (p, 20000);
    return p.getAuthInfo().tier == tier;
}
} // namespace

TEST (PartLimit, TheNextButtonAddsPartsUpToEachTiersLimit)
{
    ondtest::clearSettings();
    LocalService service;
    ASSERT_TRUE (service.start());

    OndalureAudioProcessor p { ondtest::offlineAddresses() };
    ASSERT_TRUE (ondtest::signInToLocalService (p, service));

    for (const auto& [tier, limit] : { std::pair { "basic", 2 }, std::pair { "pro", 8 }, std::pair { "max", 20 } })
    {
        SCOPED_TRACE (tier);
        ASSERT_TRUE (setTier (service, p, tier));
        p.partRecords().assign (1, {});
        ondtest::internals (p).currentPartIdx = 0;
        OndalureAudioProcessorEditor editor (p);

        // Every part gets stems before the next is added, as the button asks.
        for (int guard = 0; guard < 30; ++guard)
        {
            editor.live().stemIds = { "stem" };
            editor.updatePartLabel();

            if (! editor.nextPartButton.isEnabled())
                break;

            editor.nextPartButton.onClick();
        }

        EXPECT_EQ ((int) p.partRecords().size(), limit);
        EXPECT_EQ (p.currentPart(), limit - 1);

        // Earlier parts stay reachable, and the next button leads back to the last.
        editor.prevPartButton.onClick();
        EXPECT_EQ (p.currentPart(), limit - 2);
        EXPECT_TRUE (editor.nextPartButton.isEnabled());
    }

    ondtest::clearSettings();
}
