/*
 * Drives one Ardour session through the headless tools. The constructor prepares a private home
 * and installs the test signal script, and create makes the session, after a VST3 scan when the
 * format needs one. reopenAndSave loads the session and saves it again, and exportTo renders it to
 * WAV. Each tool call goes through runUntilDone, so a death or hang is retried, and each Lua or
 * export run gets a fresh data folder from home.environment(true). The session always sits in
 * folder as "session": create wipes the folder first, and the other calls reuse it.
 */
#include "ArdourStudio.h"
#include "ExportChecks.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstring>
#include <iostream>

namespace ardourtest
{
namespace
{
const juce::File scripts (ONDALURE_ARDOUR_SCRIPTS);
const juce::File vst3Binary (ONDALURE_VST3_BINARY);
const juce::File lv2Bundle (ONDALURE_LV2_BUNDLE);

/** The .vst3 bundle around its binary (Contents/x86_64-linux/Ondalure.so). */
juce::File vst3Bundle() { return vst3Binary.getParentDirectory().getParentDirectory().getParentDirectory(); }

// Prints a line such as "[ Ardour ] the LV2 session exported (run 1): 12.3 s".
void printTime (const juce::String& what, const ToolRun& run)
{
    std::cout << "[ Ardour ] " << what << juce::String::formatted (": %.1f s", run.seconds) << std::endl;
}

/** Whether two audio files hold the same samples. */
bool sameAudio (const juce::File& a, const juce::File& b)
{
    double rateA = 0.0, rateB = 0.0;
    const auto audioA = readAudio (a, rateA), audioB = readAudio (b, rateB);

    // Rate, channel count and length must match before any sample is compared; exportOnce has
    // already read both files whole.
    if (rateA != rateB || audioA.getNumChannels() != audioB.getNumChannels() || audioA.getNumSamples() != audioB.getNumSamples())
        return false;

    // memcmp compares bits, not values, so 0.0 and -0.0 differ.
    for (int ch = 0; ch < audioA.getNumChannels(); ++ch)
        if (std::memcmp (audioA.getReadPointer (ch), audioB.getReadPointer (ch), sizeof (float) * (size_t) audioA.getNumSamples()) != 0)
            return false;

    return true;
}

/** A Lua script reached its last line when it printed that it saved. */
bool saved (const ToolRun& run) { return run.output.contains ("ondalure: saved"); }
} // namespace

// home gets the parent folders of the two bundles as the plug-in folders; folder is declared after
// home because it takes its path from home.root.
ArdourStudio::ArdourStudio (const ArdourTools& ardour, const PluginFormat& pluginFormat)
    : tools (ardour), format (pluginFormat), home (vst3Bundle().getParentDirectory(), lv2Bundle.getParentDirectory())
{
    // Ardour finds Lua DSP scripts in the user's scripts folder.
    const auto userScripts = home.root.getChildFile (".config/ardour" + tools.version + "/scripts");
    // With version "8" this is .config/ardour8/scripts under the temporary HOME.
    userScripts.createDirectory();
    scripts.getChildFile ("test_signal.lua").copyFileTo (userScripts.getChildFile ("test_signal.lua"));
}

juce::StringArray ArdourStudio::lua (const juce::String& script, const juce::StringArray& args)
{
    // Each Lua run, retries included, gets a new data folder and so plug-in data of its own.
    auto command = home.environment (true);
    command.add (tools.lua.getFullPathName());
    command.add (scripts.getChildFile (script).getFullPathName());
    command.addArray (args);
    return command;
}

::testing::AssertionResult ArdourStudio::runLua (const juce::String& what, const juce::String& script,
                                                 const juce::StringArray& args, ToolRun& run, bool newFolder)
{
    // Rebuilt for every try, so a retry of create deletes the half-made session folder again.
    const auto command = [&]
    {
        // A session is made only in a folder that does not exist yet.
        if (newFolder)
            folder.deleteRecursively();

        return lua (script, args);
    };

    bool ok = false;
    // ok needs exit code 0 and the "ondalure: saved" line, so a script that exits 0 before saving
    // still fails.
    run = runUntilDone (what, command, 30, saved, ok);
    printTime (what, run);
    return ok ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << what << ": ardour" << tools.version << "-lua "
                                                                              << run.describe();
}

::testing::AssertionResult ArdourStudio::create (double rate, bool withSignal)
{
    // Ardour loads VST3 plug-ins from its cache only: its scanner makes the cache entry.
    if (format.isVst3())
    {
        // false keeps the current data folder; LD_LIBRARY_PATH comes after env, so only the
        // scanner sees Ardour's libraries.
        auto command = home.environment (false);
        command.addArray ({ "LD_LIBRARY_PATH=" + tools.libraries.getFullPathName(), tools.vst3Scanner.getFullPathName(),
                            "-q", vst3Bundle().getFullPathName() });
        const auto scan = runTool (command, 60);

        if (scan.exitCode != 0)
            return ::testing::AssertionFailure() << "Ardour's VST3 scanner " << scan.describe();
    }

    ToolRun run;
    // The rate goes as an integer, so 48000.0 becomes "48000"; with no signal the last argument is
    // an empty string.
    const juce::StringArray args { folder.getFullPathName(), "session", juce::String ((int) rate), format.name, format.plugin,
                                   withSignal ? "signal" : "" };
    return runLua (juce::String ("a new ") + format.name + " session at " + juce::String ((int) rate) + " Hz", "new_session.lua",
                   args, run, true);
}

::testing::AssertionResult ArdourStudio::reopenAndSave (juce::StringArray& inserts)
{
    ToolRun run;
    auto result = runLua (juce::String ("the ") + format.name + " session reopened and saved", "reopen_session.lua",
                          { folder.getFullPathName(), "session" }, run, false);

    // Filled from the last run's output even when runLua failed: each "ondalure: insert <plug-in>
    // on <track>, ..." line is added without its "ondalure: " prefix.
    for (auto& line : juce::StringArray::fromLines (run.output))
        if (line.startsWith ("ondalure: insert "))
            inserts.add (line.fromFirstOccurrenceOf ("ondalure: ", false, false));

    return result;
}

::testing::AssertionResult ArdourStudio::exportOnce (const juce::File& wav, const juce::String& what)
{
    // The export is whole when the file holds the session range: the tool writes its header last.
    juce::int64 length = -1;

    // If the session file does not load, length stays -1, no file can match it, and every try
    // counts as not done.
    if (auto loaded = session(); loaded.load())
        length = loaded.rangeLength();

    auto whole = [&] (const ToolRun&)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (wav));
        return reader != nullptr && reader->lengthInSamples == length;
    };

    auto command = [&]
    {
        // Deleting first keeps a file left by an earlier try from passing the whole check.
        wav.deleteFile();
        auto line = home.environment (true);
        line.addArray ({ tools.exporter.getFullPathName(), "-b", "float", "-o", wav.getFullPathName(), folder.getFullPathName(),
                         "session" });
        return line;
    };

    bool ok = false;
    const auto run = runUntilDone (what, command, 30, whole, ok);
    printTime (what, run);
    return ok ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << what << ": ardour" << tools.version
                                                                              << "-export " << run.describe();
}

::testing::AssertionResult ArdourStudio::exportTo (const juce::File& wav)
{
    // Ardour's heap corruption can also leave stray values in an export whose run ended well: an
    // export counts once two runs agree sample for sample (a third one decides between them).
    const auto what = juce::String ("the ") + format.name + " session exported";
    juce::File runs[3] { wav, wav.getSiblingFile ("second-" + wav.getFileName()), wav.getSiblingFile ("third-" + wav.getFileName()) };

    for (int i = 0; i < 3; ++i)
    {
        // A failed run ends the export at once, with no further runs.
        if (auto result = exportOnce (runs[i], what + " (run " + juce::String (i + 1) + ")"); ! result)
            return result;

        // The first matching pair wins: if run 2 differs from run 1 but run 3 equals run 1, run
        // 3's file is copied over wav.
        for (int earlier = 0; earlier < i; ++earlier)
            if (sameAudio (runs[earlier], runs[i]))
                return runs[i].copyFileTo (wav) ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "no copy";

        if (i > 0)
            std::cout << "[ Ardour ] " << what << ": run " << i + 1 << " differs from the earlier ones" << std::endl;
    }

    return ::testing::AssertionFailure() << what << ": three runs, no two of them the same";
}
} // namespace ardourtest
