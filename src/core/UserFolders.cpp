#include "UserFolders.h"

namespace ond
{
namespace
{
juce::File xdgBase (const char* variable, const char* fallbackBelowHome)
{
    const auto value = juce::SystemStats::getEnvironmentVariable (variable, {});

    // The XDG rules say a relative value is invalid and must be ignored.
    if (juce::File::isAbsolutePath (value))
        return juce::File (value);

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (fallbackBelowHome);
}
} // namespace

juce::File configDir() { return xdgBase ("XDG_CONFIG_HOME", ".config").getChildFile ("Ondalure"); }
juce::File dataDir()   { return xdgBase ("XDG_DATA_HOME", ".local/share").getChildFile ("Ondalure"); }
juce::File cacheDir()  { return xdgBase ("XDG_CACHE_HOME", ".cache").getChildFile ("Ondalure"); }

juce::File settingsFile() { return configDir().getChildFile ("Ondalure.settings"); }
} // namespace ond
