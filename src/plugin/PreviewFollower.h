#pragma once

#include "playback/StemPlayer.h"

#include <juce_events/juce_events.h>

#include <atomic>

namespace ond
{
/** Keeps the processor's `previewPlaying` flag in step with its two preview players: once
    neither plays (the preview was paused or reached its end) the flag is cleared, so that the
    host's input is heard again while the transport is stopped. Looks every 50 ms on the
    message thread; the audio thread is not involved (the players' transports have no
    listeners, so a track that ends there posts nothing).
*/
class PreviewFollower : private juce::Timer
{
public:
    PreviewFollower (std::atomic<bool>& previewPlaying, const StemPlayer& first, const StemPlayer& second);
    ~PreviewFollower() override;

    /** One look: clears the flag when neither player plays. Message thread. */
    void check();

private:
    void timerCallback() override { check(); }

    std::atomic<bool>& flag;
    const StemPlayer& a;
    const StemPlayer& b;

    JUCE_DECLARE_NON_COPYABLE (PreviewFollower)
};
} // namespace ond
