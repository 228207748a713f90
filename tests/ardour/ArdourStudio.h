#pragma once

#include "ArdourTools.h"
#include "SessionFile.h"

#include <gtest/gtest.h>

#include <ostream>

namespace ardourtest
{
/** A plug-in format as Ardour names it, and how to find the built plug-in in it. */
struct PluginFormat
{
    const char* name;   ///< "VST3" or "LV2", as ARDOUR.PluginType names them
    const char* type;   ///< the insert's type in a session file: "vst3" or "lv2"
    const char* plugin; ///< what Ardour finds it by: its name or its URI

    bool isVst3() const { return juce::String (type) == "vst3"; }
};

/** How GoogleTest names a format in a test's parameter. */
inline void PrintTo (const PluginFormat& format, std::ostream* out) { *out << format.name; }

/** One session with the plug-in on a track, in a temporary home, made, reopened and exported
    with Ardour's headless tools. Every run starts on another machine: a data folder of its own.
    Each run's time is printed, and each death of a tool (see runUntilDone).
*/
class ArdourStudio
{
public:
    ArdourStudio (const ArdourTools& tools, const PluginFormat& format);

    /** Makes the session at `rate`: a stereo track with no input and the plug-in on it, fed by a
        known signal when `withSignal` (the "Ondalure Test Signal" script, test_signal.lua).
    */
    ::testing::AssertionResult create (double rate, bool withSignal = false);

    /** Opens the saved session and saves it again; `inserts` gets the plug-in inserts it held,
        one line each: "insert <plug-in> on <track>, active <true|false>".
    */
    ::testing::AssertionResult reopenAndSave (juce::StringArray& inserts);

    /** Exports the session range with ardour7-export as a float WAV file: the samples that two
        runs of it agree on.
    */
    ::testing::AssertionResult exportTo (const juce::File& wav);

    SessionFile session() const { return SessionFile (folder, "session"); }

    const ArdourTools tools;
    const PluginFormat format;
    ArdourHome home;
    const juce::File folder = home.root.getChildFile ("session");

private:
    ::testing::AssertionResult exportOnce (const juce::File& wav, const juce::String& what);
    juce::StringArray lua (const juce::String& script, const juce::StringArray& args);
    ::testing::AssertionResult runLua (const juce::String& what, const juce::String& script, const juce::StringArray& args,
                                       ToolRun& run, bool newFolder);
};
} // namespace ardourtest
