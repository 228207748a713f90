/*
 * Checks how instance identifiers are claimed in a folder: an owner may claim its own identifier
 * again, a second owner asking for the same one gets a different 32-character identifier, and once
 * released the identifier is free for another owner.
 */
#include "plugin/LiveInstanceIds.h"

#include <gtest/gtest.h>

using ond::LiveInstanceIds;

TEST (LiveInstanceIds, AnIdentifierHeldByAnotherInstanceIsNeverHandedOutTwice)
{
    int first = 0, second = 0;
    const juce::String id ("0123456789abcdef0123456789abcdef");
    const auto folder = juce::File::createTempFile ("instances");

    EXPECT_EQ (LiveInstanceIds::claim (&first, id, folder), id);
    EXPECT_EQ (LiveInstanceIds::claim (&first, id, folder), id) << "an instance may restore its own identifier";

    const auto other = LiveInstanceIds::claim (&second, id, folder);
    EXPECT_NE (other, id);
    EXPECT_EQ (other.length(), 32);

    LiveInstanceIds::release (&first);
    EXPECT_EQ (LiveInstanceIds::claim (&second, id, folder), id) << "free again once its holder is gone";

    LiveInstanceIds::release (&second);
    folder.deleteRecursively();
}
