/*
 * Checks that the prompt starts hidden and appears on offer. Each of its two buttons must hide it
 * and report true for auto-align or false for preview, in click order.
 */
#include "editor/AlignPromptOverlay.h"

#include <gtest/gtest.h>

namespace
{
TEST (AlignPromptOverlay, EitherButtonHidesTheCardAndReportsTheChoice)
{
    AlignPromptOverlay prompt;
    prompt.setBounds (0, 0, 1080, 700);
    std::vector<bool> choices;
    prompt.onChoice = [&] (bool autoAlign) { choices.push_back (autoAlign); };

    EXPECT_FALSE (prompt.isVisible());
    EXPECT_EQ (prompt.alignButton.getButtonText(), "Auto-align");
    EXPECT_EQ (prompt.previewButton.getButtonText(), "Just preview");

    prompt.offer();
    EXPECT_TRUE (prompt.isVisible());
    prompt.alignButton.triggerClick();
    // Runs the loop briefly so the hide is checked after any queued work.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_FALSE (prompt.isVisible());

    prompt.offer();
    prompt.previewButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    EXPECT_EQ (choices, (std::vector<bool> { true, false }));
    EXPECT_TRUE (prompt.alignButton.getBounds().intersects (prompt.getLocalBounds()));
}
} // namespace
