#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // The plug-in keeps its settings and instance folders under the (temporary) home.
    const auto home = juce::File::createTempFile ("ondalure-host-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_DATA_HOME", home.getChildFile (".local/share").getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CACHE_HOME", home.getChildFile (".cache").getFullPathName().toRawUTF8(), 1);

    // The bundle talks to its built-in service address. Its requests go through a proxy where
    // nothing listens (libcurl honours http_proxy), so whatever runs on that address is never
    // reached.
    juce::StreamingSocket closed;
    closed.createListener (0, "127.0.0.1");
    const auto proxy = "http://127.0.0.1:" + juce::String (closed.getBoundPort());
    closed.close();
    setenv ("http_proxy", proxy.toRawUTF8(), 1);
    unsetenv ("no_proxy");
    unsetenv ("NO_PROXY");

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    home.deleteRecursively();
    return result;
}
