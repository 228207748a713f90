#include "plugin/LiveInstanceIds.h"

#include <gtest/gtest.h>

using ond::LiveInstanceIds;

TEST (LiveInstanceIds, AnIdentifierHeldByAnotherInstanceIsNeverHandedOutTwice)
{
    int first = 0, second = 0;
    const juce::String id ("0123456789abcdef0123456789abcdef");

    EXPECT_EQ (LiveInstanceIds::claim (&first, id), id);
    EXPECT_EQ (LiveInstanceIds::claim (&first, id), id) << "an instance may restore its own identifier";

    const auto other = LiveInstanceIds::claim (&second, id);
    EXPECT_NE (other, id);
    EXPECT_EQ (other.length(), 32);

    LiveInstanceIds::release (&first);
    EXPECT_EQ (LiveInstanceIds::claim (&second, id), id) << "free again once its holder is gone";

    LiveInstanceIds::release (&second);
}
