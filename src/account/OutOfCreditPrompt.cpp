/*
 * Turns a failed job's HTTP status and error text into an out-of-credit prompt, offering credits
 * or an upgrade depending on the account's tier.
 */
#include "OutOfCreditPrompt.h"

namespace ond
{
std::optional<OutOfCreditPrompt> OutOfCreditPrompt::forFailure (int httpStatus, const juce::String& error,
                                                                const AuthInfo& account)
{
    // The error texts are matched as substrings ignoring case, so a longer server message that
    // contains them still counts.
    const auto outOfCredits = httpStatus == 402
                              || error.containsIgnoreCase ("insufficient credit")
                              || error.containsIgnoreCase (juce::CharPointer_UTF8 ("\xe7\xa7\xaf\xe5\x88\x86\xe4\xb8\x8d\xe8\xb6\xb3"));

    if (! outOfCredits)
        return std::nullopt;

    // Example: tier "pro" with label "Max Plan" counts as top tier and gets /credits, while tier
    // "pro" with label "Pro" gets /pricing.
    const auto topTier = account.tier.equalsIgnoreCase ("max") || account.tierLabel.containsIgnoreCase ("max");

    if (topTier)
        return OutOfCreditPrompt { "You're out of credits. Buy more credits to keep creating.", "Buy Credits", "/credits" };

    return OutOfCreditPrompt { "You're out of credits. Upgrade your membership to get more.", "Upgrade Membership", "/pricing" };
}
} // namespace ond
