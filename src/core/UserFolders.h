#pragma once

#include <juce_core/juce_core.h>

namespace ond
{
/** Per-user folders of the plug-in, following the XDG base directories.

    Each honours its environment variable ($XDG_CONFIG_HOME, $XDG_DATA_HOME,
    $XDG_CACHE_HOME) when it holds an absolute path, else the usual fallback under
    the home folder. None of them creates anything. Safe on any thread.
*/
juce::File configDir();   ///< ~/.config/Ondalure  (settings)
juce::File dataDir();     ///< ~/.local/share/Ondalure  (instance folders, machine-id fallback)
juce::File cacheDir();    ///< ~/.cache/Ondalure  (diagnostic log, host-synced stems decoded for playback)

/** The user settings file, ~/.config/Ondalure/Ondalure.settings. */
juce::File settingsFile();
} // namespace ond
