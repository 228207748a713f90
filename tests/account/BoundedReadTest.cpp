/*
 * Parameterised tests of ond::readBytesBounded. A MemoryInputStream subclass announces a chosen
 * total length while delivering a different number of bytes. Each case checks whether the read is
 * accepted and that a rejected read leaves the output empty.
 */
#include "account/BoundedRead.h"

#include <gtest/gtest.h>

namespace
{
/** A stream that announces `announced` bytes and then delivers `body`, as a connection cut off
    mid-answer does. */
class AnnouncingStream : public juce::MemoryInputStream
{
public:
    AnnouncingStream (const juce::MemoryBlock& body, juce::int64 announcedLength)
        : juce::MemoryInputStream (body, false), announced (announcedLength) {}

    // Only the announced length changes; reads still stop at the body's real size. Announcing 5000
    // while delivering 3000 therefore looks like a connection cut off mid-answer.
    juce::int64 getTotalLength() override { return announced; }

private:
    juce::int64 announced;
};

struct Case
{
    const char* name;
    size_t delivered;
    juce::int64 announced;
    juce::int64 cap;
    bool accepted;
};

class BoundedRead : public testing::TestWithParam<Case> {};

TEST_P (BoundedRead, AcceptsOnlyAWholeAnswerWithinTheCap)
{
    const auto& c = GetParam();
    juce::MemoryBlock body (c.delivered, true);
    AnnouncingStream in (body, c.announced);

    juce::MemoryBlock data;
    EXPECT_EQ (ond::readBytesBounded (in, data, c.cap), c.accepted);
    // A rejected read must leave data empty, not partly filled.
    EXPECT_EQ (data.getSize(), c.accepted ? c.delivered : 0u);
}

// An unknown length (-1) is accepted when the body fits, and exactly 10000 bytes under a 10000 cap
// is accepted, so the cap is inclusive.
INSTANTIATE_TEST_SUITE_P (Answers, BoundedRead, testing::Values (
    Case { "whole", 5000, 5000, 10000, true },
    Case { "lengthUnknown", 5000, -1, 10000, true },
    Case { "cutOffMidAnswer", 3000, 5000, 10000, false },
    Case { "largerThanTheCap", 20000, 20000, 10000, false },
    Case { "exactlyTheCap", 10000, 10000, 10000, true }),
    [] (const testing::TestParamInfo<Case>& p) { return std::string (p.param.name); });
} // namespace
