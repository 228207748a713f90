// The take's safety checks, which run in the processor whether a window is open or not: a
// failed disk, a host that falls silent, the plan's longest take, and a finished take that
// marks the project changed.

#include "ProcessorInternals.h"
#include "FakeProcessorLink.h"
#include "TestEnvironment.h"
#include "plugin/PluginProcessor.h"
#include "plugin/TakeWatch.h"

#include <gtest/gtest.h>

namespace
{
/** A watch on a fake recorder, with the host's last call at `lastProcessMs` and every report noted. */
struct Watch
{
    // The report callbacks capture this and write into the fields below. The clock lambda reads
    // lastProcessMs on every call, so a test moves the host's last call by assigning the field.
    Watch()
    {
        ond::TakeWatch::Reports reports;
        reports.error = [this] (const juce::String& text) { errors.add (text); };
        reports.status = [this] (const juce::String& text) { statuses.add (text); };
        reports.stateChanged = [this] { ++stateChanges; };
        reports.takeUsable = [this] { return usable; };
        reports.takeFinished = [this] { ++finished; };
        watch = std::make_unique<ond::TakeWatch> (link, [this] { return lastProcessMs; }, reports);
    }

    // The processor is declared before the link so that it exists when the link is built on it.
    // Members are destroyed in reverse order, so the watch goes first and never outlives the link
    // it reads.
    OndalureAudioProcessor processor { ondtest::offlineAddresses() };
    ondtest::FakeLink link { processor };
    juce::int64 lastProcessMs = juce::Time::currentTimeMillis();
    juce::StringArray errors, statuses;
    int stateChanges = 0, finished = 0;
    bool usable = false;
    std::unique_ptr<ond::TakeWatch> watch;
};
} // namespace

TEST (TakeWatch, RecordingIsStoppedWhenTheHostFallsSilent)
{
    Watch w;
    w.link.recording = w.link.armed = true;
    // With a fresh lastProcessMs, the first check leaves the take running.
    w.watch->check();
    EXPECT_TRUE (w.link.recording);

    // A last call 300 ms in the past is silent long enough for the next check to stop and disarm
    // the take. That check counts a single stop and reports no error.
    w.lastProcessMs = juce::Time::currentTimeMillis() - 300;
    w.watch->check();
    EXPECT_FALSE (w.link.recording);
    EXPECT_FALSE (w.link.armed);
    EXPECT_FALSE (w.link.stoppedByHost) << "taken by the same check";
    EXPECT_EQ (w.link.stops, 1);
    EXPECT_TRUE (w.errors.isEmpty());
}

TEST (TakeWatch, AFailedDiskWriteStopsTheTakeWithAMessage)
{
    Watch w;
    w.link.recording = w.link.armed = true;
    // A failed write stops the take at the first check, whatever the time, and reports the error
    // text.
    w.link.writeFailed = true;
    w.watch->check();

    EXPECT_FALSE (w.link.recording);
    EXPECT_FALSE (w.link.armed);
    EXPECT_EQ (w.link.stops, 1);
    EXPECT_EQ (w.errors, juce::StringArray ("Recording stopped: can't write the recording"));
}

TEST (TakeWatch, RecordingStopsAtThePlanLimit)
{
    struct Case { int limit; double seconds; bool stops; };

    // The cases cover both sides of the limit. 44.9 s under 45 keeps recording, 45.0 reaches it
    // and stops, and 121 s over 120 stops. A limit of 0 never stops, even at 5000 s.
    for (auto c : { Case { 45, 44.9, false }, Case { 45, 45.0, true }, Case { 0, 5000.0, false }, Case { 120, 121.0, true } })
    {
        Watch w;
        w.link.recording = w.link.armed = true;
        w.link.seconds = c.seconds;
        w.link.account.maxRecordSec = c.limit;

        w.watch->check();

        EXPECT_EQ (w.link.stops, c.stops ? 1 : 0) << c.limit << " " << c.seconds;
        EXPECT_EQ (w.link.recording, ! c.stops);
        EXPECT_EQ (w.link.armed, ! c.stops);
        // A status is reported only when the take is stopped, and the limit in seconds is written
        // into it.
        EXPECT_EQ (w.statuses, c.stops ? juce::StringArray ("Reached " + juce::String (c.limit) + "s limit for your plan")
                                       : juce::StringArray());
    }
}

TEST (TakeWatch, AFinishedTakeMarksTheProjectChangedOnceItsFileIsUsable)
{
    Watch w;
    w.link.recording = w.link.armed = true;
    w.watch->check();

    // After the take stops, checks report nothing finished while takeUsable returns false.
    w.link.recording = w.link.armed = false;
    w.watch->check();
    EXPECT_EQ (w.finished, 0) << "its file is not usable yet";

    // Once the file is usable, two checks still give a single takeFinished.
    w.usable = true;
    w.watch->check();
    w.watch->check();
    EXPECT_EQ (w.finished, 1) << "once";
}

TEST (TakeWatch, TheProcessorEndsATakeWhoseHostFellSilentWithTheWindowClosed)
{
    OndalureAudioProcessor processor { ondtest::offlineAddresses() };
    // No Watch here: the processor's own check runs on the message loop with no window. A last
    // call 1000 ms old must make it disarm within 2000 ms and stop the recorder.
    ondtest::internals (processor).recorder.recording = true;
    ondtest::internals (processor).armed = true;
    ondtest::internals (processor).lastProcessMs = juce::Time::currentTimeMillis() - 1000;

    EXPECT_TRUE (ondtest::runMessageLoopUntil ([&] { return ! ondtest::internals (processor).armed.load(); }, 2000));
    EXPECT_FALSE (ondtest::internals (processor).recorder.recording.load());
}
