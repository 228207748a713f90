#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

namespace ardourtest
{
/** Ardour's headless tools as Debian installs them (the `ardour` package): the Lua session
    tool, the session exporter and the VST3 scanner that fills Ardour's plug-in cache.
*/
struct ArdourTools
{
    juce::String version; ///< Ardour's major version, which names its tools and its config folder
    juce::File lua, exporter, vst3Scanner, libraries;

    /** The installed tools, or nothing when Ardour is not installed. */
    static std::optional<ArdourTools> find();
};

/** A temporary home for Ardour and the plug-in, deleted with it: HOME, the XDG folders, the
    plug-in folders Ardour searches, and "Sync DAW playback" on in the plug-in's settings.
    Each run gets a data folder of its own (another machine), unless told to keep the last.
*/
class ArdourHome
{
public:
    ArdourHome (const juce::File& vst3Folder, const juce::File& lv2Folder);
    ~ArdourHome();

    const juce::File root = juce::File::createTempFile ("ardour-home");

    /** The plug-in's data folder (XDG_DATA_HOME) of the latest run. */
    juce::File dataHome() const;

    /** What a tool's command line starts with to see only this home: `env` with the variables. */
    juce::StringArray environment (bool newDataHome);

private:
    juce::File vst3Folder, lv2Folder;
    juce::String deadProxy; ///< where the plug-in's web requests go: nowhere
    int runs = 0;
};

/** How one run of a tool ended. */
struct ToolRun
{
    juce::String output;
    int exitCode = 0; ///< 128 + the signal for a death, 124 when it ran out of time
    double seconds = 0.0;

    bool died() const { return exitCode > 128; }
    bool ranOutOfTime() const { return exitCode == 124; }
    juce::String describe() const;
};

/** Runs a tool to its end or for at most `timeoutSeconds`, its output and exit code caught. */
ToolRun runTool (const juce::StringArray& command, int timeoutSeconds);

/** Ardour 7.3's headless tools sometimes die on their own (heap corruption, also without any
    plug-in in the session) or hang (an export waiting for Ardour's butler thread for ever, until
    `timeoutSeconds` end it). What a run that died wrote is not trusted, even when it looks whole:
    heap corruption has been seen to leave stray values in an export that the tool finished before
    it died. So a run that died or hung runs again, at most three times in all, with the command
    `command` makes anew for each try. Each death and hang is printed. Returns the last run; `ok`
    says whether it exited normally and did its work (`done` says whether it did).
*/
ToolRun runUntilDone (const juce::String& what, std::function<juce::StringArray()> command, int timeoutSeconds,
                      std::function<bool (const ToolRun&)> done, bool& ok);
} // namespace ardourtest
