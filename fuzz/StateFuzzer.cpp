// Feeds arbitrary bytes to setStateInformation, as a host restoring a damaged or hostile
// project would. Run it under a (virtual) X display, with a seed corpus and the suppression
// of OpenSSL's own lasting allocations, from the build folder:
//   LSAN_OPTIONS=suppressions=../fuzz/lsan.supp xvfb-run -a fuzz/ondalure_fuzz_state \
//       -max_total_time=300 -dict=../fuzz/state.dict corpus-dir ../fuzz/corpus/state

#include "ProcessorInternals.h"
#include "core/UserFolders.h"
#include "plugin/PluginProcessor.h"

#include <cstdlib>

namespace
{
constexpr int cleanUpEvery = 256;

OndalureAudioProcessor* fuzzed = nullptr; // lives for the whole run

/** Closes the processor and shuts JUCE down at exit, before the static objects JUCE's
    shutdown still uses (the list of DeletedAtShutdown objects, made on first use) are
    destroyed: a static initialiser made before that list shuts down after it is gone and
    frees it twice.
*/
void shutDown()
{
    delete fuzzed;
    fuzzed = nullptr;
    juce::shutdownJuce_GUI();
}

OndalureAudioProcessor& processor()
{
    if (fuzzed == nullptr)
    {
        juce::initialiseJuce_GUI();
        // Its requests go to a loopback port where nothing listens, never to a service that
        // may run on the built-in address.
        const juce::String nowhere ("http://127.0.0.1:1");
        fuzzed = new OndalureAudioProcessor ({ nowhere, juce::URL (nowhere + "/") });

        // A handler registered at exit runs before the destructors of the statics made
        // before it; JUCE makes its list of DeletedAtShutdown objects with the first one.
        struct FirstOfThem final : juce::DeletedAtShutdown {};
        delete new FirstOfThem();
        std::atexit (shutDown);
    }

    return *fuzzed;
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
        p.partRecords().assign (1, {});
        ondtest::internals (p).currentPartIdx = 0;
        ond::dataDir().getChildFile ("inst").deleteRecursively();
    }

    return 0;
}
