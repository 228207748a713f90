/*
 * Checks that showOutOfCreditsIfNeeded on the shown part's view opens the confirm overlay only for
 * a lack of credits, recognised either by the reply text or by status 402. The message and button
 * of the offer depend on the published tier, with "pro" and "MAX" giving different ones.
 */
#include "EditorFixture.h"

namespace
{
using OutOfCreditsPrompt = ondtest::EditorTest;
} // namespace

TEST_F (OutOfCreditsPrompt, AsksOverTheWindowOnlyForALackOfCredits)
{
    ond::AuthClient::State account;
    account.valid = true;
    account.tier = "pro";
    account.tierLabel = "Pro";
    processor.publishAuth (true, &account);

    // A 403 status with an unrelated text is not treated as a lack of credits.
    EXPECT_FALSE (editor->shownPart().view.showOutOfCreditsIfNeeded (403, "forbidden"));
    EXPECT_FALSE (editor->confirmOverlay.isVisible());

    // Status 0, but the reply text alone is enough.
    EXPECT_TRUE (editor->shownPart().view.showOutOfCreditsIfNeeded (0, "Job refused: insufficient credits"));
    EXPECT_TRUE (editor->confirmOverlay.isVisible());
    EXPECT_EQ (editor->confirmOverlay.message, "You're out of credits. Upgrade your membership to get more.");
    EXPECT_EQ (editor->confirmOverlay.confirmButton.getButtonText(), "Upgrade Membership");
    EXPECT_TRUE (editor->confirmOverlay.action != nullptr);

    account.tier = "MAX";
    processor.publishAuth (true, &account);
    // Status 402 counts even with an empty text.
    EXPECT_TRUE (editor->shownPart().view.showOutOfCreditsIfNeeded (402, {}));
    EXPECT_EQ (editor->confirmOverlay.message, "You're out of credits. Buy more credits to keep creating.");
    EXPECT_EQ (editor->confirmOverlay.confirmButton.getButtonText(), "Buy Credits");
}
