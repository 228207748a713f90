// Through the built bundle, as a musician works: "Play for Me" on a take, then a new part while
// the second version is still being prepared. The second version lands in the first part, is
// usable there once the musician goes back, and every file the walk made is in the project's
// instance folder (or the plug-in's settings and cache).

#include "HostDesk.h"
#include "HostProject.h"

#include <gtest/gtest.h>

#include <set>

using namespace hosttest;

namespace
{
constexpr const char* projectId = "5e1ec7ed00000000000000000000ab12";
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
const juce::Point<int> acousticGuitar { 113, 529 }, playForMe { 888, 653 }, useVersion2 { 974, 494 };
const juce::Point<int> previousPart { 488, 50 }, nextPart { 592, 50 };

std::set<juce::String> filesUnder (const juce::File& folder)
{
    std::set<juce::String> paths;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
        paths.insert (entry.getFile().getFullPathName());

    return paths;
}

bool hasStemsOfVersion (const juce::XmlElement& part, int version)
{
    for (const auto& key : juce::StringArray::fromLines (part.getStringAttribute ("stemCacheKeys")))
        if (key.startsWith (juce::String (version) + "|"))
            return true;

    return false;
}

int savedCurrentPart (juce::AudioPluginInstance& plugin)
{
    const auto state = savedState (plugin);
    return state != nullptr ? state->getIntAttribute ("currentPartIdx", -1) : -1;
}

/** Clicks `at` until the saved state names part `index` as the current one; false after five tries. */
bool clickUntilPartShown (OpenWindow& window, juce::Point<int> at, juce::AudioPluginInstance& plugin, int index)
{
    for (int i = 0; i < 5; ++i)
    {
        window.click (at.x, at.y, 500);

        if (savedCurrentPart (plugin) == index)
            return true;

        runHostFor (1000); // a step that is still writing its files refuses the switch for a moment
    }

    return false;
}
} // namespace

TEST (HostPartSwitch, ANewPartWhileVersionTwoPreparesLeavesItUsableAndEveryFileInTheInstanceFolder)
{
    SignedInUser user;
    if (! user.ready())
        GTEST_SKIP() << "the local service did not start";

    ASSERT_TRUE (enableDawSync());
    const auto home = juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {}));
    const auto before = filesUnder (home);

    auto plugin = loadPlugin (rate, blockSize);
    ASSERT_NE (plugin, nullptr);
    ondtest::StateBlob project;
    project.xml = ondtest::stateXml (projectId, 1, "currentPartIdx=\"0\"", "valid=\"0\"");
    const auto opened = hostStateFor (project.build());
    plugin->setStateInformation (opened.getData(), (int) opened.getSize());
    const auto folder = instanceFolder (juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {})), projectId);
    const auto take = folder.getChildFile ("recording_p0.ogg");

    OpenWindow window (*plugin);
    {
        HostAudio audio (*plugin, rate, blockSize);
        ASSERT_TRUE (window.clickRecordUntil ([&] { return take.existsAsFile(); })) << "Record armed a take";
        audio.play (4.0, 25.0);
        audio.stop();
    }

    // The first version's stems come at once, the second version's take half a minute.
    user.armSwitch ("vocal_probe", "verdict", "NO_VOCALS"); // the host's input is noise
    user.armSwitch ("separate", "slow", "1");
    user.armSwitch ("separate", "slow", "30");
    window.click (acousticGuitar.x, acousticGuitar.y);
    window.click (playForMe.x, playForMe.y);

    std::unique_ptr<juce::XmlElement> first;
    ASSERT_TRUE (runHostUntil ([&]
    {
        runHostFor (500);
        first = savedPart (*plugin, 0);
        return first != nullptr && playedStem (*first, folder).existsAsFile();
    }, 240000)) << "version 1's stem plays in sync";
    ASSERT_FALSE (hasStemsOfVersion (*first, 1)) << "version 2 is still being prepared";

    ASSERT_TRUE (clickUntilPartShown (window, nextPart, *plugin, 1)) << "a new part is shown while version 2 prepares";

    EXPECT_TRUE (runHostUntil ([&]
    {
        runHostFor (500);
        first = savedPart (*plugin, 0);
        return first != nullptr && hasStemsOfVersion (*first, 1);
    }, 120000)) << "version 2's stems landed in the first part: " << first->getStringAttribute ("stemCacheKeys");
    const auto second = savedPart (*plugin, 1);
    ASSERT_NE (second, nullptr);
    EXPECT_TRUE (second->getStringAttribute ("stemCacheKeys").isEmpty()) << "nothing of it in the new part";

    ASSERT_TRUE (clickUntilPartShown (window, previousPart, *plugin, 0));
    window.click (useVersion2.x, useVersion2.y);
    EXPECT_TRUE (runHostUntil ([&]
    {
        runHostFor (500);
        first = savedPart (*plugin, 0);
        return first != nullptr && first->getIntAttribute ("loadedStemVersion") == 1
               && playedStem (*first, folder).existsAsFile();
    }, 60000)) << "\"Use Version 2\" plays version 2's stem: " << first->toString().toStdString();

    // Every file the walk made is the project's, the settings or the plug-in's cache (GLib keeps
    // a settings database of its own for the desktop's libraries, which the first window makes).
    const auto cacheHome = juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_CACHE_HOME", {}));
    const auto settings = juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {})).getChildFile ("Ondalure/Ondalure.settings");

    for (const auto& path : filesUnder (home))
    {
        const juce::File file (path);
        const auto allowed = file.isAChildOf (folder) || file.isAChildOf (cacheHome.getChildFile ("Ondalure"))
                             || file == settings || file.isAChildOf (cacheHome.getChildFile ("dconf"));

        if (before.count (path) == 0 && ! allowed)
            ADD_FAILURE() << "written outside the instance folder: " << path;
    }

    plugin->releaseResources();
}
