/*
 * Drives one plug-in instance through a whole session in a test: sign in, record a take from a
 * synthetic band, generate and align a stem, adjust, sync, export and drag it, add a part, save
 * through the host, then restore into a fresh processor with another data folder. Each action is a
 * Road method returning bool, and travel chains them with && so the first failure ends the road.
 * check notes each failed condition's text in problems. Step objects time each action and tell the
 * watchdog where the road is, while noteStatus records how long each status text stayed shown, and
 * timings prints both lists.
 */
#include "ProcessorInternals.h"
#include "Road.h"

#include "MessageThreadWatchdog.h"
#include "RoadHand.h"
#include "StateBlob.h"
#include "PngFile.h"
#include "TestEnvironment.h"
#include "stems/SynthTakes.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace ondtest
{
namespace
{
// The folder is created before the variable points at it. setenv's last argument 1 overwrites an
// existing value, so restore's second call moves the data folder.
void setFolder (const char* variable, const juce::File& folder)
{
    folder.createDirectory();
    setenv (variable, folder.getFullPathName().toRawUTF8(), 1);
}

// Decodes the whole file into one buffer with the reader's channel count and length, and sets
// rate. An unreadable file leaves an empty buffer and rate untouched, which callers catch through
// the sample count.
juce::AudioBuffer<float> readAudio (const juce::File& file, double& rate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    juce::AudioBuffer<float> audio;

    if (reader != nullptr)
    {
        rate = reader->sampleRate;
        audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    }

    return audio;
}

/** Where `heard` first differs from `expected` placed at `offset` (silence elsewhere), or an
    empty string when it holds it sample for sample. */
juce::String firstDifference (const juce::AudioBuffer<float>& heard, const juce::AudioBuffer<float>& expected, int offset)
{
    // Output channels beyond the stem's reuse its last channel, so a mono stem is compared with
    // every output channel. With an offset of 48000, output sample 48010 must equal stem sample
    // 10, and output samples 0 to 47999 must be silent.
    for (int ch = 0; ch < heard.getNumChannels(); ++ch)
        for (int i = 0; i < heard.getNumSamples(); ++i)
        {
            const auto j = i - offset;
            const auto want = j >= 0 && j < expected.getNumSamples()
                                  ? expected.getSample (juce::jmin (ch, expected.getNumChannels() - 1), j) : 0.0f;

            // The tolerance of 1e-6 only allows float rounding. The first mismatch is reported
            // with both values to 7 digits.
            if (std::abs (heard.getSample (ch, i) - want) > 1.0e-6f)
                return "channel " + juce::String (ch) + ", sample " + juce::String (i) + " of the output (" + juce::String (j)
                       + " of the stem): " + juce::String (heard.getSample (ch, i), 7) + " instead of " + juce::String (want, 7);
        }

    return {};
}
} // namespace

//==============================================================================
/** A step's time and the watchdog's place while it runs. */
class Road::Step
{
public:
    // The enclosing place is saved in outer, and the trimmed name becomes the place. A nested step
    // such as "  getStateInformation" is shown to the watchdog without its leading spaces but
    // listed indented.
    Step (Road& r, const juce::String& name)
        : road (r), what (name), outer (road.place), start (juce::Time::getMillisecondCounterHiRes())
    {
        road.setPlace (what.trim());
    }

    // Appends the name and elapsed ms when the step leaves scope, then puts the enclosing place
    // back. Steps are therefore listed in the order they finish, so a nested step comes before its
    // enclosing one.
    ~Step()
    {
        road.steps.push_back ({ what, juce::Time::getMillisecondCounterHiRes() - start });
        road.setPlace (outer);
    }

private:
    Road& road;
    juce::String what, outer;
    double start;
};

//==============================================================================
Road::Road (const juce::File& f, double seconds) : folder (f), takeSeconds (seconds)
{
    // Deleting the folder first makes every road start without an earlier run's config, cache or
    // data. The three XDG variables put all of them under it, with data under machine-a.
    folder.deleteRecursively();
    setFolder ("XDG_CONFIG_HOME", folder.getChildFile ("config"));
    setFolder ("XDG_CACHE_HOME", folder.getChildFile ("cache"));
    setFolder ("XDG_DATA_HOME", folder.getChildFile ("machine-a"));
    // If the local service does not start, the processor, host and window are not opened, and
    // serviceStarted records this.
    serviceStarted = service.start();

    if (serviceStarted)
    {
        openProcessor();
        openWindow();
    }
}

Road::~Road()
{
    closeAll();
}

void Road::openProcessor()
{
    auto addresses = offlineAddresses();
    // Offline addresses, except that the service is the local one this road started.
    addresses.service = service.url();
    plugin = std::make_unique<OndalureAudioProcessor> (addresses);
    // The processor's jobs read the road's clock instead of their own.
    ondtest::internals (*plugin).jobs.clock = &clock;
    host = std::make_unique<RoadHost> (*plugin, 4.0);
}

void Road::openWindow()
{
    editor.reset (dynamic_cast<OndalureAudioProcessorEditor*> (plugin->createEditorIfNeeded()));
    editor->exportFlow().reveal = [] (const juce::File&) {}; // no file manager in a test
    editor->setTopLeftPosition (40, 40);
    editor->addToDesktop (0);
    editor->setVisible (true);
    // Waits up to 2 s for the window to show; the result is not checked here.
    runMessageLoopUntil ([this] { return editor->isShowing(); }, 2000);
}

void Road::closeAll()
{
    // The window is reset first, then the host, then the processor, since both the window and the
    // host are built on the processor.
    editor.reset();
    host.reset();
    plugin.reset();
}

//==============================================================================
void Road::setPlace (const juce::String& where)
{
    // Step reads place as its outer value, so place is kept even when no watchdog is set.
    place = where;

    if (watchdog != nullptr)
        watchdog->setPlace (where);
}

bool Road::check (bool ok, const juce::String& what)
{
    // check never stops the road itself; it only notes the text, and the callers' && chains return
    // on false.
    if (! ok)
        problems.add (what);

    return ok;
}

void Road::noteStatus()
{
    // A running job's status counts its time ("Playing...   0:12"): one status for all of it.
    const auto tip = editor->statusLabel.getTooltip();
    // The tooltip is preferred when it is non-empty.
    auto text = (tip.isNotEmpty() ? tip : editor->statusLabel.getText()).trim();

    const auto last = text.fromLastOccurrenceOf (" ", false, false);

    // For "Playing...   0:12" the last word is digits with a colon, so the text becomes
    // "Playing...". A last word such as "2" has no colon and is kept.
    if (last.contains (":") && last.containsOnly ("0123456789:"))
        text = text.upToLastOccurrenceOf (" ", false, false).trim();

    // An unchanged status adds nothing, so a ticking counter does not split one status into many
    // entries.
    if (text == lastStatus)
        return;

    const auto now = juce::Time::getMillisecondCounterHiRes();

    // On a change, the previous status is stored with how long it was shown. The very first status
    // has no predecessor to store.
    if (lastStatus.isNotEmpty())
        statuses.push_back ({ lastStatus, now - statusSince });

    lastStatus = text;
    statusSince = now;
}

bool Road::waitFor (std::function<bool()> done, int timeoutMs, const juce::String& what)
{
    // noteStatus runs on every poll, so statuses are sampled during every wait. A timeout adds the
    // label's text and tooltip to the problem.
    const auto ok = runMessageLoopUntil ([&] { noteStatus(); return done(); }, timeoutMs);
    return check (ok, what + " (status \"" + editor->statusLabel.getText() + "\", \"" + editor->statusLabel.getTooltip() + "\")");
}

std::unique_ptr<MessageThreadWatchdog::NotCounted> Road::notCounted()
{
    // Without a watchdog this returns null. Callers hold the result in quiet for the length of the
    // scope either way.
    if (watchdog == nullptr)
        return {};

    return std::make_unique<MessageThreadWatchdog::NotCounted> (*watchdog);
}

void Road::stopHost()
{
    // The test host's own wait for its audio thread; a host does not stop on the plug-in's thread.
    const auto quiet = notCounted();
    host->stop();
}

void Road::snapshot (const juce::String& what)
{
    // An unset snapshots folder means no pictures are taken.
    if (snapshots == juce::File())
        return;

    const auto quiet = notCounted();

    // The first picture of a road deletes the pictures an earlier road left.
    if (snapshotCount == 0) // a new road: the pictures of an earlier one go
        snapshots.deleteRecursively();

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    // Numbered in the order taken, padded to two digits, for example "03_adjusted.png".
    const auto name = juce::String (++snapshotCount).paddedLeft ('0', 2) + "_" + what + ".png";

    // Full size, and a small copy for documentation.
    for (auto [dir, picture] : { std::pair { snapshots, image },
                                 std::pair { snapshots.getChildFile ("small"),
                                             image.rescaled (720, image.getHeight() * 720 / image.getWidth(),
                                                             juce::Graphics::highResamplingQuality) } })
        writePng (picture, dir.getChildFile (name));
}

//==============================================================================
bool Road::travel (const juce::File& saveInto)
{
    // The band is rendered once and used for both takes.
    const auto band = [this]
    {
        const auto quiet = notCounted(); // the musician's playing, made up for the test
        return SynthTakes::render (SynthTakes::Content::band, takeSeconds);
    }();

    // The second take starts at takeSeconds + 10, after the first one ends in host time. After the
    // restore, showPreviousPart(0) and the last playback check part 1's adjusted stem on the new
    // machine.
    return signIn()
        && recordTake (band, 2.0, takeSeconds)
        && pickInstrument ("Bass")
        && playForMe()
        && adjust (25, 4)
        && syncDawPlayback()
        && hostPlaysAdjustedStem()
        && exportTo (folder.getChildFile ("exports/bass.wav"))
        && startDrag()
        && newPart()
        && recordTake (band, takeSeconds + 10.0, takeSeconds)
        && pickInstrument ("Bass")
        && playForMe()
        && hostSave (saveInto)
        && restore()
        && showPreviousPart (0)
        && hostPlaysAdjustedStem();
}

juce::String Road::timings() const
{
    // Times are in seconds with two decimals, padded to seven characters.
    juce::String text ("Steps:\n");
    for (auto& s : steps)
        text << "  " << juce::String (s.ms / 1000.0, 2).paddedLeft (' ', 7) << " s  " << s.what << "\n";

    text << "Statuses shown:\n";
    for (auto& s : statuses)
        text << "  " << juce::String (s.ms / 1000.0, 2).paddedLeft (' ', 7) << " s  " << s.what << "\n";

    return text;
}

//==============================================================================
bool Road::signIn()
{
    Step step (*this, "sign in");
    auto& card = editor->loginOverlay;

    // The road expects to start signed out, with the sign-in card over the window.
    if (! check (card.isVisible(), "the sign-in card covers the window"))
        return false;

    hand::type (card.emailEditor, LocalService::demoEmail);
    hand::type (card.passwordEditor, LocalService::demoPassword);
    snapshot ("sign_in");

    return check (hand::press (card.signInButton), "Sign In can be pressed")
        && waitFor ([&] { return ! card.isVisible() && editor->signedIn; }, 20000, "signed in");
}

bool Road::recordTake (const juce::AudioBuffer<float>& song, double startSec, double seconds)
{
    Step step (*this, "record a " + juce::String (seconds, 0) + " s take");

    // Record must arm the take within 2 s, before the host's transport starts.
    if (! check (hand::press (editor->recordButton), "Record can be pressed")
        || ! waitFor ([this] { return ondtest::internals (*plugin).armed.load(); }, 2000, "Record arms the take"))
        return false;

    // The song is set before play so the recording hears the band from startSec.
    host->setSong (song, startSec);
    host->play (startSec);

    if (! waitFor ([this, startSec, seconds] { return host->now() >= startSec + seconds / 2.0; }, 60000, "the take runs"))
        return false;

    snapshot ("recording");

    if (! waitFor ([this, startSec, seconds] { return host->now() >= startSec + seconds; }, 60000, "the take runs to its end"))
        return false;

    // Only the host's stop ends the take; Record is not pressed again.
    stopHost();

    // The take must end and disarm, its length must be within 0.05 s of the time played, and its
    // start must be within 1 ms of the transport start.
    return waitFor ([this] { return ! ondtest::internals (*plugin).recorder.recording.load() && ! ondtest::internals (*plugin).armed.load(); }, 5000, "the host's stop ends the take")
        && waitFor ([this, seconds] { return std::abs (processor().takeSeconds() - seconds) < 0.05; }, 5000,
                    "the window shows the " + juce::String (seconds, 0) + " s take")
        && check (std::abs (plugin->takeStartSec() - startSec) < 0.001, "the take starts where the transport started")
        && check (plugin->takeFile().existsAsFile(), "the take is on disk");
}

bool Road::pickInstrument (const juce::String& name)
{
    Step step (*this, "pick " + name);

    // An instrument that is already selected is not pressed again.
    if (editor->selectedInstrument() == name)
        return true;

    return check (hand::press (*editor, name), name + " can be picked")
        && waitFor ([this, name] { return editor->selectedInstrument() == name; }, 2000, name + " is picked");
}

bool Road::playForMe()
{
    Step step (*this, "Play for Me to a stem in sync");
    const auto instrument = editor->selectedInstrument();
    const auto part = plugin->currentPart();
    auto& live = editor->live();
    // The play entry is stamped now; its inSyncMs is filled when the separation stage is reached.
    plays.push_back ({ juce::Time::getMillisecondCounterHiRes(), 0.0, instrument });

    if (! check (hand::press (editor->generateButton), "Play for Me can be pressed"))
        return false;

    // The stages as the window reaches them, each timed and pictured.
    struct Stage { const char* name; std::function<bool()> reached; const char* picture; };
    // Stages are checked in order, so a stage counts only after the earlier ones. Each stage adds
    // an indented step timed from the previous one, plus a picture.
    const std::vector<Stage> stages {
        { "vocal check", [&] { return live.busy.generateInFlight; }, "generating" },
        { "generation", [&] { return live.generatedVersions.size() >= 1; }, "separating" },
        { "separation", [&] { return plugin->previewInSync() && live.loadedStemInstrument == instrument; }, "in_sync" },
        { "version 2", [&] { return live.versionReady[1] && live.generatedVersions.size() == 2; }, "version_2_ready" },
    };
    size_t next = 0;
    auto since = juce::Time::getMillisecondCounterHiRes();

    const auto ok = waitFor ([&]
    {
        // The loop lets several stages reached within one poll each be noted.
        while (next < stages.size() && stages[next].reached())
        {
            const auto now = juce::Time::getMillisecondCounterHiRes();
            steps.push_back ({ "  " + juce::String (stages[next].name), now - since });

            if (juce::String (stages[next].name) == "separation")
                plays.back().inSyncMs = now;

            since = now;
            snapshot (stages[next].picture);
            ++next;
        }

        // Done only after all four stages, with the first version loaded and no clean-up blocked.
        // The timeout is 300000 ms, five minutes.
        return next == stages.size() && live.loadedStemVersion == 0 && ! live.busy.blocksInstanceCleanUp();
    }, 300000, "two versions, the first one's " + instrument + " in sync");

    // For part 0 this is "aligned/probe_p0.wav" in the part's folder.
    const auto probe = plugin->partFolder (part).getChildFile ("aligned/probe_p" + juce::String (part) + ".wav");
    return ok && check (probe.existsAsFile(), "the take's vocals were checked")
              && check (juce::File (live.alignedStemFile).existsAsFile(), "the aligned stem is on disk");
}

bool Road::adjust (int shiftPixels, int stretchPixels)
{
    Step step (*this, "Shift and Stretch");
    auto& live = editor->live();
    // Settled means no render running or pending and no clean-up blocked.
    const auto settled = [&] { return ! live.busy.renderInFlight && ! live.renderPending && ! live.busy.blocksInstanceCleanUp(); };

    // The status must then read "Adjust: shift 25ms" for 25 pixels, one millisecond per pixel.
    hand::drag (editor->shiftBox, 0, -shiftPixels);

    if (! waitFor (settled, 30000, "the shifted stem renders")
        || ! check (editor->statusLabel.getText().startsWith ("Adjust: shift " + juce::String (shiftPixels) + "ms"),
                    "the status shows the shift: " + editor->statusLabel.getText()))
        return false;

    hand::drag (editor->stretchBox, 0, -stretchPixels);
    // 4 pixels give "1.004", as 1 + 0.001 per pixel with three decimals.
    const auto stretch = juce::String (1.0 + stretchPixels * 0.001, 3);

    const auto ok = waitFor (settled, 30000, "the stretched stem renders")
        && check (editor->statusLabel.getTooltip().contains ("stretch x" + stretch), "the status shows the stretch: " + editor->statusLabel.getTooltip())
        && check (juce::File (live.alignAdjustedFile).existsAsFile(), "the adjusted stem is on disk");
    snapshot ("adjusted");
    return ok;
}

bool Road::syncDawPlayback()
{
    Step step (*this, "Sync DAW playback on");

    if (! check (hand::press (editor->menuButton), "the menu opens")
        || ! waitFor ([this] { return hand::find (*editor, "Sync DAW playback") != nullptr; }, 5000, "the menu shows Sync DAW playback"))
        return false;

    snapshot ("menu");
    return check (hand::press (*editor, "Sync DAW playback"), "Sync DAW playback can be chosen")
        && waitFor ([this] { return plugin->isDawSyncOn(); }, 2000, "host playback follows the stem");
}

bool Road::hostPlaysAdjustedStem()
{
    Step step (*this, "host playback of the adjusted stem");
    double rate = 0.0;
    juce::AudioBuffer<float> stem;
    const juce::File adjusted (editor->live().alignAdjustedFile);

    {
        const auto quiet = notCounted();
        stem = readAudio (adjusted, rate);
    }

    // The stem must have samples and be at RoadHost::rate, so output and stem can be compared
    // sample by sample.
    if (! check (stem.getNumSamples() > 0, "the adjusted stem " + adjusted.getFullPathName() + " can be read")
        || ! check (rate == RoadHost::rate, "the adjusted stem is at the host's rate, not " + juce::String (rate)))
        return false;

    // The stem's decode for the host runs on the processor's pool.
    if (! waitFor ([this] { return ! ondtest::internals (*plugin).dawStems.empty() && ondtest::internals (*plugin).pool.getNumJobs() == 0; }, 20000,
                   "the stem is ready for the host"))
        return false;

    const auto start = plugin->takeStartSec();
    // No song this time, so the host's output holds only what the plug-in plays. Playback starts
    // one second before the take and runs for the stem's length plus two seconds.
    host->setSong ({}, 0.0);
    host->play (start - 1.0, stem.getNumSamples() / rate + 2.0);

    if (! waitFor ([this] { return host->captured(); }, 120000, "the host plays the take's time"))
        return false;

    stopHost();

    const auto quiet = notCounted();

    // The offset is one second of samples, matching the start one second early. At 48000 Hz the
    // stem must begin at output sample 48000.
    const auto difference = firstDifference (host->output(), stem, (int) std::llround (rate));
    return check (difference.isEmpty(), "the host's output holds the adjusted stem from the take's start: " + difference);
}

bool Road::exportTo (const juce::File& file)
{
    Step step (*this, "export");
    // Deleting the file first means the wait below only sees the new export.
    file.deleteFile();

    if (! check (hand::press (editor->dragOutButton), "Drag into Track can be clicked")
        || ! waitFor ([] { return hand::saveDialog() != nullptr; }, 5000, "the save dialog opens"))
        return false;

    if (! check (hand::saveAs (file), "the save dialog takes the name")
        || ! waitFor ([this, file] { return file.existsAsFile() && ! editor->live().busy.exportInFlight; }, 60000, "the export is written"))
        return false;

    const auto quiet = notCounted();

    double rate = 0.0, stemRate = 0.0;
    const auto exported = readAudio (file, rate);
    const auto stem = readAudio (juce::File (editor->live().alignAdjustedFile), stemRate);
    // For a take at 2.0 s with 0.5 s lead silence at 48000 Hz, lead is 120000 samples of silence
    // before the stem.
    const auto lead = (int) std::llround ((plugin->takeStartSec() + editor->live().alignLeadSilence) * rate);
    return check (exported.getNumSamples() == lead + stem.getNumSamples(),
                  "the export is the take's start in silence and the stem: " + juce::String (exported.getNumSamples()) + " samples")
        && check (firstDifference (exported, stem, lead).isEmpty(), "the export holds the adjusted stem: " + firstDifference (exported, stem, lead));
}

bool Road::startDrag()
{
    Step step (*this, "drag start");
    auto& button = editor->dragOutButton;
    int moves = 0;

    // Each poll moves further, since moves grows by one, until the button reports a drag.
    const auto ok = waitFor ([&]
    {
        hand::pressAndMove (button, moves++);
        return button.isDragging();
    }, 30000, "the drag starts");

    const auto offered = button.getFileToDrag();
    // The button is released whether or not the drag started.
    hand::release (button);

    return ok && check (offered.existsAsFile() && offered.isAChildOf (plugin->instanceDir().getChildFile ("dragged")),
                        "the drag offers the stem from the drag folder: " + offered.getFullPathName());
}

bool Road::newPart()
{
    Step step (*this, "new part");

    // The new part has index 1 and is labelled "Part 2", with no take and no versions.
    const auto ok = check (hand::press (editor->nextPartButton), "the next/new part button can be pressed")
        && waitFor ([this] { return plugin->currentPart() == 1 && editor->partLabel.getText() == "Part 2"; }, 5000, "Part 2 is shown")
        && waitFor ([this] { return editor->recInfoLabel.getText().isEmpty(); }, 2000, "the new part shows no take")
        && check (! plugin->takeFile().existsAsFile() && editor->live().generatedVersions.isEmpty(), "the new part is empty");
    snapshot ("new_part");
    return ok;
}

bool Road::hostSave (const juce::File& out)
{
    Step step (*this, "host save");
    // Clearing the block first, so the state written out comes only from this save.
    savedState.reset();

    {
        // The host asks for the project and waits: the part's files are read into it.
        Step saving (*this, "  getStateInformation");
        plugin->getStateInformation (savedState);
    }

    const auto quiet = notCounted();

    bool parsed = false;
    const auto blob = StateBlob::parse (savedState, parsed);
    const auto xml = juce::parseXML (blob.xml);
    // The first child of Parts is part 1, whose take and adjusted stem the replay needs.
    const auto* first = xml != nullptr && xml->getChildByName ("Parts") != nullptr ? xml->getChildByName ("Parts")->getChildElement (0) : nullptr;

    if (! check (parsed && first != nullptr, "the saved state holds its parts"))
        return false;

    // What the test host needs to replay the project: the state, where part 1's take starts
    // and its adjusted stem as the user made it (a save carries only the stem's source).
    const auto adjusted = first->getStringAttribute ("alignAdjustedFile");
    // The output folder is emptied so only this save's files are in it.
    out.deleteRecursively();
    out.createDirectory();
    auto* json = new juce::DynamicObject();
    json->setProperty ("part", 0);
    json->setProperty ("recStartSec", first->getDoubleAttribute ("recStartSec"));
    json->setProperty ("adjustedFile", adjusted);
    json->setProperty ("sampleRate", RoadHost::rate);

    return check (out.getChildFile ("state.bin").replaceWithData (savedState.getData(), savedState.getSize()), "the state is written")
        && check (out.getChildFile ("road.json").replaceWithText (juce::JSON::toString (juce::var (json))), "road.json is written")
        && check (adjusted.isNotEmpty() && plugin->instanceDir().getChildFile (adjusted).copyFileTo (out.getChildFile ("adjusted.wav")),
                  "part 1's adjusted stem " + adjusted + " is kept beside the state");
}

bool Road::restore()
{
    Step step (*this, "restore on another machine");
    // The window and processor are destroyed before XDG_DATA_HOME moves to machine-b, so the new
    // processor uses the other data folder.
    closeAll();
    setFolder ("XDG_DATA_HOME", folder.getChildFile ("machine-b"));
    openProcessor();

    {
        // The host hands the saved project back and waits: its files are written on the way.
        Step restoring (*this, "  setStateInformation (" + juce::File::descriptionOfSizeInBytes ((juce::int64) savedState.getSize()) + ")");
        // The state is restored before the window opens, so the window starts on the restored
        // project.
        plugin->setStateInformation (savedState.getData(), (int) savedState.getSize());
    }

    openWindow();

    // Part 2 is the current part when the project is saved, so the restore must show it.
    return waitFor ([this] { return editor->signedIn; }, 20000, "the restored window is signed in")
        && check (plugin->partRecords().size() >= 2 && plugin->currentPart() == 1, "both parts are back, Part 2 shown")
        && check (editor->partLabel.getText() == "Part 2", "the window shows Part 2")
        && waitFor ([this] { return juce::File (editor->live().alignedStemFile).existsAsFile() && ! editor->live().busy.blocksInstanceCleanUp(); }, 30000,
                    "Part 2's aligned stem is back");
}

bool Road::showPreviousPart (int expectedIndex)
{
    Step step (*this, "previous part");
    auto& live = editor->live();

    // Part 1 must come back with its adjusted stem rendered and no clean-up or render running.
    const auto ok = check (hand::press (editor->prevPartButton), "the previous part button can be pressed")
        && waitFor ([&] { return plugin->currentPart() == expectedIndex && ! live.busy.blocksInstanceCleanUp() && ! live.busy.renderInFlight
                                 && juce::File (live.alignAdjustedFile).existsAsFile(); }, 30000,
                    "Part " + juce::String (expectedIndex + 1) + " is shown with its adjusted stem")
        && check (live.generatedVersions.size() == 2, "its two versions are back")
        && check (juce::File (live.loadedStemFile).existsAsFile(), "its stem is back")
        && check (processor().takeSeconds() > 20.0, "its take is back");
    snapshot ("restored");
    return ok;
}
} // namespace ondtest
