#pragma once

#include <pthread.h>

#include <vector>

namespace ondtest
{
/** The code addresses of a call stack, innermost first: the interrupted instruction, then
    the return addresses of its callers.
*/
using StackFrames = std::vector<void*>;

/** Takes the call stack of one thread of this process while that thread runs, from another
    thread: it sends the thread a real-time signal whose handler writes backtrace() into a
    preallocated buffer.

    For tests and benchmarks only. The handler is async-signal-safe enough for them, not
    for a product: a system call of the sampled thread that the signal interrupts (poll,
    select, a sleep) may return early with EINTR, and a thread caught inside the dynamic
    loader would hang. Samplers take turns; one handler serves them all.
*/
class StackSampler
{
public:
    /** Call on the thread to be sampled: that thread is the one sample() reads. */
    StackSampler();

    /** Call from any other thread: the sampled thread's stack as it is now, without the
        frames of the signal handler; empty if the thread did not answer within 200 ms
        (signals blocked, or it ended).
    */
    StackFrames sample() const;

private:
    pthread_t thread;
};
} // namespace ondtest
