#include "StackSampler.h"

#include <execinfo.h>
#include <semaphore.h>
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <mutex>

namespace ondtest
{
namespace
{
/** The one request in flight: the sampler sets `requested`, the handler claims it, writes
    the frames and posts `answered`; a sampler that gives up first takes it back.
*/
struct Request
{
    enum State { idle, requested, writing, written };

    std::atomic<int> state { idle };
    void* frames[64] {};
    int count = 0;
    sem_t answered;
};

Request request;
std::mutex turns;

// Frames of the handler itself and of the kernel's signal return trampoline.
constexpr int handlerFrames = 2;

int sampleSignal() { return SIGRTMIN + 5; }

void writeStack (int)
{
    const auto savedErrno = errno;
    auto expected = (int) Request::requested;

    if (request.state.compare_exchange_strong (expected, Request::writing))
    {
        request.count = backtrace (request.frames, (int) std::size (request.frames));
        request.state = Request::written;
        sem_post (&request.answered);
    }

    errno = savedErrno;
}

void installHandlerOnce()
{
    static std::once_flag once;
    std::call_once (once, []
    {
        // The first backtrace() loads the unwinder, which allocates: never in the handler.
        void* warmUp[4];
        backtrace (warmUp, 4);

        sem_init (&request.answered, 0, 0);

        struct sigaction action {};
        action.sa_handler = writeStack;
        action.sa_flags = SA_RESTART;
        sigemptyset (&action.sa_mask);
        sigaction (sampleSignal(), &action, nullptr);
    });
}

bool awaitAnswer (int timeoutMs)
{
    timespec deadline {};
    clock_gettime (CLOCK_REALTIME, &deadline);
    deadline.tv_nsec += (long) timeoutMs * 1000000L;
    deadline.tv_sec += deadline.tv_nsec / 1000000000L;
    deadline.tv_nsec %= 1000000000L;

    while (sem_timedwait (&request.answered, &deadline) != 0)
        if (errno != EINTR)
            return false;

    return true;
}
} // namespace

StackSampler::StackSampler() : thread (pthread_self())
{
    installHandlerOnce();
}

StackFrames StackSampler::sample() const
{
    const std::lock_guard<std::mutex> turn (turns);
    request.state = Request::requested;

    if (pthread_kill (thread, sampleSignal()) != 0)
    {
        request.state = Request::idle;
        return {};
    }

    if (! awaitAnswer (200))
    {
        auto expected = (int) Request::requested;

        if (request.state.compare_exchange_strong (expected, Request::idle))
            return {};

        // The handler had begun: let it finish.
        while (sem_wait (&request.answered) != 0 && errno == EINTR) {}
    }

    StackFrames frames;

    if (request.count > handlerFrames)
        frames.assign (request.frames + handlerFrames, request.frames + request.count);

    request.state = Request::idle;
    return frames;
}
} // namespace ondtest
