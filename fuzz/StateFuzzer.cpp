// Feeds arbitrary bytes to setStateInformation, as a host restoring a damaged or hostile
// project would. Run it under a (virtual) X display, with a seed corpus:
//   xvfb-run -a ./ondalure_fuzz_state -max_total_time=300 corpus-dir ../fuzz/corpus/state

#include "core/UserFolders.h"
#include "plugin/PluginProcessor.h"

#include <cstdlib>

namespace
{
constexpr int cleanUpEvery = 256;

OndalureAudioProcessor& processor()
{
    static juce::ScopedJuceInitialiser_GUI juce;
    static auto* p = new OndalureAudioProcessor(); // lives for the whole run
    return *p;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Restored files land under a throw-away home, never the real one.
    const auto home = juce::File::createTempFile ("ondalure-fuzz-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_DATA_HOME", home.getChildFile (".local/share").getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CACHE_HOME", home.getChildFile (".cache").getFullPathName().toRawUTF8(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static int runs = 0;
    auto& p = processor();

    p.setStateInformation (data, (int) juce::jmin (size, (size_t) std::numeric_limits<int>::max()));

    if (++runs % cleanUpEvery == 0)
    {
        // Deliver the posted restore notifications and forget what the inputs wrote.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        p.parts.assign (1, {});
        p.currentPartIdx = 0;
        ond::dataDir().getChildFile ("inst").deleteRecursively();
    }

    return 0;
}
