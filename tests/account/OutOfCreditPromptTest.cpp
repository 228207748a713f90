#include "account/OutOfCreditPrompt.h"

#include <gtest/gtest.h>

TEST (OutOfCreditPrompt, RecognisesALackOfCredits)
{
    const struct { int status; juce::String error; bool applies; } cases[] = {
        { 402, "anything", true },
        { 402, "", true },
        { 0, "Job refused: INSUFFICIENT Credits on this account", true },
        { 403, juce::CharPointer_UTF8 ("\xe7\xa7\xaf\xe5\x88\x86\xe4\xb8\x8d\xe8\xb6\xb3\xef\xbc\x8c\xe8\xaf\xb7\xe5\x85\x85\xe5\x80\xbc"), true },
        { 403, "forbidden", false },
        { 500, "insufficient memory", false },
        { 0, "", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ond::OutOfCreditPrompt::forFailure (c.status, c.error, {}).has_value(), c.applies)
            << c.status << " " << c.error;
}

TEST (OutOfCreditPrompt, TopTierBuysCreditsOthersUpgrade)
{
    const struct { const char* tier; const char* label; bool top; } cases[] = {
        { "MAX", "", true },
        { "pro", "Pro Maximum", true },
        { "basic", "Basic", false },
        { "pro", "Pro", false },
        { "", "", false },
    };

    for (const auto& c : cases)
    {
        ond::AuthInfo account;
        account.tier = c.tier;
        account.tierLabel = c.label;

        const auto prompt = ond::OutOfCreditPrompt::forFailure (402, {}, account);
        ASSERT_TRUE (prompt.has_value());

        if (c.top)
        {
            EXPECT_EQ (prompt->message, "You're out of credits. Buy more credits to keep creating.") << c.tier;
            EXPECT_EQ (prompt->confirmText, "Buy Credits");
            EXPECT_EQ (prompt->pagePath, "/credits");
        }
        else
        {
            EXPECT_EQ (prompt->message, "You're out of credits. Upgrade your membership to get more.") << c.tier;
            EXPECT_EQ (prompt->confirmText, "Upgrade Membership");
            EXPECT_EQ (prompt->pagePath, "/pricing");
        }
    }
}
