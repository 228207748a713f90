/*
 * Runs the recording checks in a fixed order each round: a refused disk write, host silence,
 * acting on a host stop, the plan's length limit, then the finish report. endTake clears the armed
 * flag and records who stopped the take. Only a non-host end stops recording and reports a change
 * at once; a host end is picked up by the host-stop check later in the same round. wasRecording
 * and finishPending carry over between rounds, so each finish is reported once.
 */
#include "plugin/TakeWatch.h"

namespace ond
{
namespace
{
constexpr juce::int64 hostSilenceMs = 250;
} // namespace

TakeWatch::TakeWatch (ProcessorLink& l, std::function<juce::int64()> lastProcess, Reports r)
    : link (l), lastProcessMs (std::move (lastProcess)), reports (std::move (r))
{
}

TakeWatch::~TakeWatch()
{
    stopTimer();
}

void TakeWatch::endTake (bool stoppedByHost)
{
    link.setArmed (false);
    link.setRecStoppedByHost (stoppedByHost);

    if (! stoppedByHost)
    {
        link.stopRecording();
        reports.stateChanged();
    }
}

void TakeWatch::check()
{
    if (link.takeWriteFailure())
    {
        // The disk refused the take (full, gone): what is on disk is kept, the take ends.
        link.clearRecordingFlag();
        endTake (false);
        reports.error ("Recording stopped: can't write the recording");
    }

    if (link.isRecording() && link.isArmed() && juce::Time::currentTimeMillis() - lastProcessMs() > hostSilenceMs)
    {
        link.clearRecordingFlag();
        endTake (true);
    }

    if (link.takeRecStoppedByHost())
    {
        link.stopRecording();
        reports.stateChanged();
    }

    if (link.isRecording())
    {
        const auto limit = link.getAccount().maxRecordSec;

        if (limit > 0 && link.recordedSeconds() >= (double) limit)
        {
            endTake (false);
            reports.status ("Reached " + juce::String (limit) + "s limit for your plan");
        }
    }

    const auto recording = link.isRecording();

    // A take that ended this round, by any path, is only marked pending, and the report waits for
    // a round in which takeUsable holds.
    if (wasRecording && ! recording)
        finishPending = true;

    if (finishPending && reports.takeUsable())
    {
        reports.takeFinished();
        finishPending = false;
    }

    wasRecording = recording;
}
} // namespace ond
