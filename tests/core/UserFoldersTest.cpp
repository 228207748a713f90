/*
 * Checks that the config, data and cache folders use their XDG variable when it holds an absolute
 * path and otherwise fall back below HOME, each with the app's own subfolder. It also checks that
 * nothing is created and where the settings file lives.
 */
#include "core/UserFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
/** Sets (or, with nullptr, removes) one environment variable for the test's lifetime. */
class ScopedVariable
{
public:
    // Records whether the variable was set, and its text, before changing it, so the destructor
    // can restore either state. name must outlive the object, as the string literals passed here
    // do.
    ScopedVariable (const char* variableName, const char* value) : name (variableName)
    {
        if (const auto* old = std::getenv (name))
            previous = old;

        hadValue = std::getenv (name) != nullptr;

        if (value != nullptr)
            setenv (name, value, 1);
        else
            unsetenv (name);
    }

    ~ScopedVariable()
    {
        if (hadValue)
            setenv (name, previous.c_str(), 1);
        else
            unsetenv (name);
    }

private:
    const char* name;
    std::string previous;
    bool hadValue = false;
};

// A path below the temp folder that is never created, so the final exists check shows that the
// lookups create nothing.
const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("ondalure-folders-home");
} // namespace

TEST (UserFolders, EachFollowsItsXdgVariableOrFallsBackBelowHome)
{
    const struct { const char* variable; juce::File (*folder)(); const char* fallback; } cases[] = {
        { "XDG_CONFIG_HOME", ond::configDir, ".config" },
        { "XDG_DATA_HOME", ond::dataDir, ".local/share" },
        { "XDG_CACHE_HOME", ond::cacheDir, ".cache" },
    };

    const ScopedVariable homeVariable ("HOME", home.getFullPathName().toRawUTF8());

    for (const auto& c : cases)
    {
        {
            const ScopedVariable set (c.variable, "/srv/elsewhere");
            EXPECT_EQ (c.folder(), juce::File ("/srv/elsewhere/Ondalure")) << c.variable;
        }

        // Unset, empty and relative values must all fall back.
        for (const auto* ignored : { (const char*) nullptr, "", "relative/path" })
        {
            const ScopedVariable set (c.variable, ignored);
            EXPECT_EQ (c.folder(), home.getChildFile (c.fallback).getChildFile ("Ondalure"))
                << c.variable << " = " << (ignored != nullptr ? ignored : "(unset)");
        }
    }

    EXPECT_FALSE (home.exists()) << "nothing is created";
}

TEST (UserFolders, SettingsFileLivesInTheConfigFolder)
{
    const ScopedVariable set ("XDG_CONFIG_HOME", "/srv/config");
    EXPECT_EQ (ond::settingsFile(), juce::File ("/srv/config/Ondalure/Ondalure.settings"));
}
