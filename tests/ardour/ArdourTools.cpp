/*
 * Finds Ardour's headless tools, isolates them in a temporary home and runs them under a time
 * limit. ArdourHome holds the root folder, the plug-in's settings and a proxy address where
 * nothing listens, and environment() turns these into an env prefix for each command. runTool
 * wraps a command in sh and timeout so that deaths and hangs become exit codes. runUntilDone uses
 * those codes to retry, up to three tries in all.
 */
#include "ArdourTools.h"

#include <csignal>
#include <cstring>
#include <iostream>

namespace ardourtest
{
std::optional<ArdourTools> ArdourTools::find()
{
    // Debian names the tools after Ardour's major version; 7 is Debian 12's.
    for (const auto* version : { "8", "7" })
    {
        const juce::String v (version);
        ArdourTools tools { v, juce::File ("/usr/bin/ardour" + v + "-lua"), juce::File ("/usr/bin/ardour" + v + "-export"),
                            juce::File ("/usr/lib/ardour" + v + "/ardour-vst3-scanner"), juce::File ("/usr/lib/ardour" + v) };

        // Version 8 wins when both are installed; a version counts only when all three executables
        // exist.
        if (tools.lua.existsAsFile() && tools.exporter.existsAsFile() && tools.vst3Scanner.existsAsFile())
            return tools;
    }

    return std::nullopt;
}

ArdourHome::ArdourHome (const juce::File& vst3, const juce::File& lv2) : vst3Folder (vst3), lv2Folder (lv2)
{
    root.createDirectory();
    const auto settings = root.getChildFile (".config/Ondalure/Ondalure.settings");
    settings.getParentDirectory().createDirectory();
    settings.replaceWithText (R"(<?xml version="1.0" encoding="UTF-8"?><PROPERTIES><VALUE name="dawSync" val="1"/></PROPERTIES>)");

    // A port where nothing listens: the plug-in's requests (libcurl honours http_proxy) end
    // there, so the built-in service address is never reached from inside Ardour.
    juce::StreamingSocket closed;
    // Port 0 lets the system pick a free port; the listener closes along with closed at the end of
    // the constructor, so connections to that port are refused.
    closed.createListener (0, "127.0.0.1");
    deadProxy = "http://127.0.0.1:" + juce::String (closed.getBoundPort());
}

ArdourHome::~ArdourHome() { root.deleteRecursively(); }

juce::File ArdourHome::dataHome() const { return root.getChildFile ("data-" + juce::String (runs)); }

juce::StringArray ArdourHome::environment (bool newDataHome)
{
    // The count rises first, so the first new run gets data-1; a call with false reuses the latest
    // folder.
    if (newDataHome)
        ++runs;

    return { "env",
             "HOME=" + root.getFullPathName(),
             "XDG_CONFIG_HOME=" + root.getChildFile (".config").getFullPathName(),
             "XDG_CACHE_HOME=" + root.getChildFile (".cache").getFullPathName(),
             "XDG_DATA_HOME=" + dataHome().getFullPathName(),
             "VST3_PATH=" + vst3Folder.getFullPathName(),
             "LV2_PATH=" + lv2Folder.getFullPathName(),
             // Nor the desktop's keyring, nor any service.
             "DBUS_SESSION_BUS_ADDRESS=",
             "http_proxy=" + deadProxy,
             "HTTP_PROXY=" + deadProxy,
             "no_proxy=",
             "NO_PROXY=" };
}

juce::String ToolRun::describe() const
{
    juce::String what;

    // 124 comes from timeout; 137 reads as a death by signal 9.
    if (exitCode == 124)
        what << "ran out of time";
    else if (died())
        what << "died of signal " << (exitCode - 128) << " (" << strsignal (exitCode - 128) << ")";
    else
        what << "exited with code " << exitCode;

    auto lines = juce::StringArray::fromLines (output.trimEnd());
    lines.removeRange (0, lines.size() - 8);
    return what + juce::String::formatted (" after %.1f s; its last lines:\n    ", seconds) + lines.joinIntoString ("\n    ");
}

ToolRun runTool (const juce::StringArray& command, int timeoutSeconds)
{
    // The shell turns a death by a signal into an exit code (JUCE reports 0 for it), and
    // `timeout` ends a run that hangs.
    juce::StringArray args { "sh", "-c", "\"$@\"", "sh", "timeout", "-k", "10", juce::String (timeoutSeconds) };
    // With a 30 s limit the line is sh -c "$@" sh timeout -k 10 30 env ...; timeout kills the tool
    // 10 s after its first signal if it is still running.
    args.addArray (command);

    ToolRun run;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    juce::ChildProcess process;

    if (! process.start (args))
    {
        // 127 is neither a death nor a hang, so runUntilDone does not retry it.
        run.exitCode = 127;
        run.output = "could not start " + command.joinIntoString (" ");
        return run;
    }

    run.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (10000);
    run.exitCode = (int) process.getExitCode();
    run.seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    return run;
}

ToolRun runUntilDone (const juce::String& what, std::function<juce::StringArray()> command, int timeoutSeconds,
                      std::function<bool (const ToolRun&)> done, bool& ok)
{
    ToolRun run;

    for (int attempt = 1; attempt <= 3; ++attempt)
    {
        run = runTool (command(), timeoutSeconds);
        // A normal exit returns at once, whatever its code and whether or not done holds; ok is
        // recomputed on each try.
        ok = run.exitCode == 0 && done (run);

        if (! run.died() && ! run.ranOutOfTime())
            return run;

        std::cout << "[ Ardour " << (run.died() ? "death" : "hang") << " ] " << what << ", try " << attempt << " of 3, "
                  << (done (run) ? "after" : "before") << " its work looked done: " << run.describe() << std::endl;
    }

    return run;
}
} // namespace ardourtest
