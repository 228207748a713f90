#pragma once

#include "RoadHost.h"
#include "MessageThreadWatchdog.h"
#include "account/FastClock.h"
#include "account/LocalService.h"
#include "editor/PluginEditor.h"

#include <memory>
#include <vector>

namespace ondtest
{
/** A musician's first session with the plug-in, against the local service, driven through the
    window's own controls only: sign in, record a take with the host's transport running,
    pick an instrument, Play for Me, the aligned stem in sync, Shift and Stretch, host playback
    with "Sync DAW playback", export and the drag start, a second part, a host save and a
    restore on another machine. Each step returns whether it reached what the user should see;
    `problems` says what did not. Steps are timed, and so is every status the window showed
    while a step waited for it.

    Used by the road test and the road bench. Message thread.
*/
class Road
{
public:
    struct Timing
    {
        juce::String what;
        double ms = 0.0;
    };

    /** A session in `folder`: the user's folders (settings, data, cache) under it, the local
        service started on free ports, logging its requests. Each take lasts `takeSeconds`. */
    explicit Road (const juce::File& sessionFolder, double takeSeconds = 30.0);
    ~Road();

    /** Whether the service runs. */
    bool ready() const { return serviceStarted; }

    /** The service's output: a line per request with its arrival and answer times. */
    juce::File serviceLog() const { return service.log(); }

    /** Counts the message thread's stalls by the road's place; may be null. */
    void watchWith (MessageThreadWatchdog* w) { watchdog = w; }

    /** The window's snapshots go to `into` as PNG files, numbered in road order. */
    void snapshotInto (const juce::File& into) { snapshots = into; }

    //==============================================================================
    /** The whole road, step after step until one fails: part 1 from the sign-in to its export
        and drag, part 2 recorded and generated, the host's save (kept in `saveInto` for the
        test host), the restore on another machine and part 1 played by the host again. */
    bool travel (const juce::File& saveInto);

    /** The steps' times and the statuses shown, as a table. */
    juce::String timings() const;

    //==============================================================================
    /** Types the demo account into the sign-in card and presses Sign In. */
    bool signIn();

    /** Presses Record, runs the host's transport from `startSec` for `seconds` with `song` on
        the track, stops it; the window shows the take. */
    bool recordTake (const juce::AudioBuffer<float>& song, double startSec, double seconds);

    /** Clicks the instrument's toggle. */
    bool pickInstrument (const juce::String& name);

    /** Presses Play for Me and waits for the vocal check, two versions and the first
        version's stem of the picked instrument playing in sync with the take. */
    bool playForMe();

    /** Drags the Shift box up by `shiftPixels` and the Stretch box by `stretchPixels`; each
        release renders the adjusted stem. */
    bool adjust (int shiftPixels, int stretchPixels);

    /** Turns "Sync DAW playback" on in the header menu. */
    bool syncDawPlayback();

    /** Plays the host's timeline over the shown part's take with a silent track: the output
        holds the adjusted stem, sample for sample, from the take's start. */
    bool hostPlaysAdjustedStem();

    /** Clicks "Drag into Track" and saves the export under `file` in the save dialog: the file
        holds the adjusted stem after the take's start in silence. */
    bool exportTo (const juce::File& file);

    /** Drags from "Drag into Track" until the file for the host is offered. */
    bool startDrag();

    /** Presses the next/new part button: an empty second part is shown. */
    bool newPart();

    /** The host saves the project; the state is kept for `restore` and written to `folder`
        with road.json (the shown part's take start and adjusted stem). */
    bool hostSave (const juce::File& folder);

    /** Closes everything, moves to another machine (a new data folder), restores the saved
        state into a new processor and opens its window. */
    bool restore();

    /** Presses the previous part button: part `index + 1` is shown with its take, versions,
        stem and alignment. */
    bool showPreviousPart (int expectedIndex);

    //==============================================================================
    /** When Play for Me was clicked and when its stem played in sync, by the message thread's
        clock (juce::Time::getMillisecondCounterHiRes, milliseconds), once per part. */
    struct PlayForMeTimes
    {
        double clickMs = 0.0, inSyncMs = 0.0;
        juce::String instrument;
    };

    /** Times of the steps, then the statuses seen along them. */
    std::vector<Timing> steps, statuses;
    std::vector<PlayForMeTimes> plays;
    juce::StringArray problems;

    OndalureAudioProcessor& processor() { return *plugin; }
    OndalureAudioProcessorEditor& window() { return *editor; }

private:
    class Step;

    void setPlace (const juce::String& where);
    bool check (bool ok, const juce::String& what);
    bool waitFor (std::function<bool()> done, int timeoutMs, const juce::String& what);
    void noteStatus();
    void snapshot (const juce::String& what);
    void stopHost();

    /** Keeps the road's own checks (reading files, writing snapshots) out of the stalls. */
    std::unique_ptr<MessageThreadWatchdog::NotCounted> notCounted();
    void openProcessor();
    void openWindow();
    void closeAll();

    juce::File folder, snapshots;
    const double takeSeconds;
    LocalService service { { "--log-requests" } };
    bool serviceStarted = false;
    FastClock clock;
    MessageThreadWatchdog* watchdog = nullptr;

    std::unique_ptr<OndalureAudioProcessor> plugin;
    std::unique_ptr<RoadHost> host;
    std::unique_ptr<OndalureAudioProcessorEditor> editor;

    juce::MemoryBlock savedState;
    juce::String place { "between steps" };
    juce::String lastStatus;
    double statusSince = 0.0;
    int snapshotCount = 0;
};
} // namespace ondtest
