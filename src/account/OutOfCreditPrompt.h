#pragma once

#include "AuthInfo.h"

#include <optional>

namespace ond
{
/** What the out-of-credit prompt offers: its message, its confirm button, and the
    page under the website URL that confirming opens.
*/
struct OutOfCreditPrompt
{
    juce::String message, confirmText, pagePath;

    /** The prompt for a failed job, or nothing when the failure is not a lack of credits:
        it applies to HTTP 402 or an error text holding "insufficient credit" or "积分不足"
        (ignoring case). The top tier (tier "max", or a label holding "max") is offered
        credits, every other tier an upgrade. Any thread.
    */
    static std::optional<OutOfCreditPrompt> forFailure (int httpStatus, const juce::String& error, const AuthInfo& account);
};
} // namespace ond
