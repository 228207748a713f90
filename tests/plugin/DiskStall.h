#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace ondtest
{
/** Holds the recorder's disk thread for `ms` once, like a disk that stops answering for a
    while: add it to the recorder's background thread. */
struct DiskStall : juce::TimeSliceClient
{
    explicit DiskStall (int stallMs) : ms (stallMs) {}

    int useTimeSlice() override
    {
        started.signal();
        juce::Thread::sleep (ms);
        over = true;
        return -1; // once
    }

    int ms;
    juce::WaitableEvent started;
    std::atomic<bool> over { false };
};
} // namespace ondtest
