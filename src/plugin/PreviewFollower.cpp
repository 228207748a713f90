/*
 * Polls two players every 50 ms from a timer and clears the shared preview flag once both have
 * stopped.
 */
#include "plugin/PreviewFollower.h"

namespace ond
{
PreviewFollower::PreviewFollower (std::atomic<bool>& previewPlaying, const StemPlayer& first, const StemPlayer& second)
    : flag (previewPlaying), a (first), b (second)
{
    startTimer (50);
}

PreviewFollower::~PreviewFollower()
{
    stopTimer();
}

void PreviewFollower::check()
{
    // The flag is written only while it is set; a flag that is already false is left alone.
    if (flag.load() && ! a.isPlaying() && ! b.isPlaying())
        flag = false;
}
} // namespace ond
