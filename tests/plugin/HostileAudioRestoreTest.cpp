// A project that embeds a hostile audio file: the host opens it, opens it again and closes
// the plug-in, and none of that waits for ever on a reader that loops on the file.

#include "HostileAudio.h"
#include "StateBlob.h"
#include "TestEnvironment.h"
#include "editor/FakeWorkflowView.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
/** A project whose one part has `wav` as its take and as its aligned stem. */
juce::MemoryBlock projectWith (const juce::MemoryBlock& wav)
{
    ondtest::StateBlob blob;
    blob.xml = ondtest::stateXml ("0123456789abcdef0123456789abcdee", 1, {},
                                  "valid=\"1\" recordingFile=\"recording_p0.ogg\" alignedStemFile=\"p0/aligned/aligned_x.wav\"");
    blob.entries = { { "recording_p0.ogg", wav, {} }, { "p0/aligned/aligned_x.wav", wav, {} } };
    return blob.build();
}
} // namespace

TEST (HostileAudioRestore, AProjectWithA1500ChannelWavRestoresAgainAndClosesPromptly)
{
    const auto project = projectWith (ondtest::wavOf1500Channels());
    const auto start = juce::Time::getMillisecondCounterHiRes();
    juce::String failed;
    juce::File folder;

    {
        OndalureAudioProcessor p { ondtest::offlineAddresses() };
        ondtest::FakeWorkflowView window;
        p.engine().attach (window);
        const auto& failures = window.errors;
        p.setStateInformation (project.getData(), (int) project.getSize());
        folder = p.instanceDir();

        // The host-synced decode runs on the pool, the take's waveform on the thumbnail's thread.
        ondtest::runMessageLoopUntil ([&] { return ! failures.isEmpty(); }, 3000);

        // A second restore clears the take's waveform: it must not wait for a reader stuck on the file.
        p.setStateInformation (project.getData(), (int) project.getSize());
        ondtest::runMessageLoopUntil ([] { return false; }, 300);
        failed = failures.joinIntoString ("\n");
        p.engine().detach (window);
    } // closing the plug-in waits for the pool

    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 20000.0);
    EXPECT_TRUE (failed.contains ("1500 channels")) << failed;
    folder.deleteRecursively();
}
