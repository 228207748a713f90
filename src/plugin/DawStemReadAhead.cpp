#include "DawStemReadAhead.h"

namespace ond
{
namespace
{
constexpr int pollMs = 2;   // how soon a stem whose windows are full is looked at again
constexpr int idleMs = 100; // ... when there is none
} // namespace

DawStemReadAhead::DawStemReadAhead()
{
    thread.addTimeSliceClient (this);
    thread.startThread();
}

DawStemReadAhead::~DawStemReadAhead()
{
    thread.removeTimeSliceClient (this);
    thread.stopThread (2000);
}

void DawStemReadAhead::setStreams (std::vector<std::shared_ptr<DawStemStream>> next)
{
    {
        const juce::ScopedLock sl (lock);
        std::swap (streams, next);
    }

    hurry();
    // `next`, the streams that went, is released here, outside the lock.
}

void DawStemReadAhead::hurry()
{
    thread.moveToFrontOfQueue (this);
}

int DawStemReadAhead::useTimeSlice()
{
    auto more = false, any = false;

    for (size_t i = 0;; ++i)
    {
        std::shared_ptr<DawStemStream> stream;

        {
            const juce::ScopedLock sl (lock);

            if (i >= streams.size())
                break;

            stream = streams[i];
        }

        any = true;
        more = stream->readAhead() || more;
    }

    return more ? 0 : (any ? pollMs : idleMs);
}
} // namespace ond
