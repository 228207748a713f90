/*
 * Checks the built bundle as a host sees it. The module must load with all imports resolved and
 * export its factory entry. The scanned description must give the expected name, format, effect
 * category and stereo channels. A loaded instance must have one stereo bus each way, no MIDI, and
 * only a State parameter beside Bypass.
 */
#include "PluginHost.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace hosttest;

TEST (HostIdentity, ModuleLoadsWithEveryImportResolved)
{
    // RTLD_NOW resolves every undefined symbol at load, so a missing import fails here and
    // dlerror's message is printed.
    auto* handle = dlopen (bundleBinary().getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (handle, nullptr) << dlerror();
    EXPECT_NE (dlsym (handle, "GetPluginFactory"), nullptr);
    dlclose (handle);
}

TEST (HostIdentity, DescriptionAsTheHostScansIt)
{
    const auto desc = describeBundle();

    EXPECT_EQ (desc.name, "Ondalure");
    EXPECT_EQ (desc.version, "2.4.17");
    EXPECT_EQ (desc.pluginFormatName, "VST3");
    EXPECT_TRUE (desc.category.contains ("Fx")) << desc.category;
    EXPECT_FALSE (desc.isInstrument);
    EXPECT_EQ (desc.numInputChannels, 2);
    EXPECT_EQ (desc.numOutputChannels, 2);
}

TEST (HostIdentity, OneStereoBusEachWay)
{
    auto plugin = loadPlugin (48000.0, 512);
    ASSERT_NE (plugin, nullptr);

    ASSERT_EQ (plugin->getBusCount (true), 1);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (plugin->getBus (true, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (plugin->getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
}

TEST (HostIdentity, OnlyTheStateParameterBesideTheWrappersBypass)
{
    auto plugin = loadPlugin (48000.0, 512);
    ASSERT_NE (plugin, nullptr);

    juce::StringArray names;
    juce::AudioProcessorParameter* state = nullptr;

    for (auto* p : plugin->getParameters())
    {
        names.add (p->getName (64));

        if (p->getName (64) == "State")
            state = p;
    }

    // Exactly two parameters are expected, so any extra parameter fails here with all names
    // listed.
    ASSERT_EQ (names.size(), 2) << names.joinIntoString (", ");
    EXPECT_TRUE (names.contains ("Bypass")) << names.joinIntoString (", ");
    ASSERT_NE (state, nullptr);
    EXPECT_TRUE (state->isAutomatable());
    EXPECT_FALSE (state->isMetaParameter());
    // Two steps means State is a two-valued switch that a host can automate.
    EXPECT_EQ (state->getNumSteps(), 2);
}
