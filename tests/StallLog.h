#pragma once

#include "StackSampler.h"

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

namespace ondtest
{
/** A time the message thread did not answer, and what it was doing meanwhile. */
struct Stall
{
    double ms = 0;
    juce::String place;        ///< what the test was doing, as set by its last setPlace
    StackFrames frames;        ///< the message thread's stack during the stall, if it was sampled
    juce::String stack;        ///< the frames named, one per line (filled in when the stall is read out)
};

/** The delays measured on the message thread: the longest of each place, their count and median. */
class StallLog
{
public:
    void add (Stall stall);

    int count() const { return (int) delays.size(); }
    double medianMs() const;

    /** The longest stall; a zero stall if none was measured. */
    Stall longest() const;

    /** The longest stall of each place, longest first. */
    std::vector<Stall> worstByPlace() const;

private:
    std::vector<float> delays;
    std::map<juce::String, Stall> worst;
};
} // namespace ondtest
