// ondalure-bench-dawstems-memory: the memory of host-synced playback for a project of 20
// parts, each with a 3-minute stereo 16-bit stem at 48 kHz, against the same 20 stems held
// decoded as float (what playing them from memory takes), measured in the same run. Every
// subject runs as a child process whose peak resident memory is read; an instance without
// stems is the floor all are measured above.
//
// Without arguments it runs the whole bench; the other forms are the child processes (the
// stem is written by one too: a child's peak memory starts from its parent's size):
//   ondalure-bench-dawstems-memory stem STEM | empty STEM | float STEM | processor STEM

#include "ProcessorInternals.h"
#include "BenchProcess.h"

#include "plugin/PluginProcessor.h"

#include "ScriptedPlayHead.h"
#include "TestEnvironment.h"

#include <cstdio>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int numParts = 20;
constexpr double stemSeconds = 180.0;

/** A 3-minute stereo 16-bit WAV: a slow sine under noise, different on each channel. */
bool writeStem (const juce::File& file)
{
    const auto length = (int) (stemSeconds * rate);
    juce::AudioBuffer<float> audio (2, length);
    juce::Random random (11);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            audio.setSample (ch, i, 0.3f * (float) std::sin (0.003 * (ch + 1) * i) + 0.1f * (random.nextFloat() - 0.5f));

    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 16, {}, 0));
    return writer != nullptr && writer->writeFromAudioSampleBuffer (audio, 0, length);
}

/** Every part's stem read into a float buffer, as playing from memory holds it. */
std::vector<juce::AudioBuffer<float>> readAsFloat (const juce::File& stem)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::vector<juce::AudioBuffer<float>> held;

    for (int n = 0; n < numParts; ++n)
    {
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (stem));

        if (reader == nullptr)
            return {};

        held.emplace_back ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&held.back(), 0, (int) reader->lengthInSamples, 0, true, true);
    }

    return held;
}

/** Plays `seconds` of host time from `from`, at four times the real pace. */
void play (OndalureAudioProcessor& processor, ondtest::ScriptedPlayHead& head, double from, double seconds)
{
    juce::AudioBuffer<float> io (2, blockSize);
    juce::MidiBuffer midi;
    head.moveTo (from);
    head.playing = true;

    for (int b = 0; b < (int) (seconds * rate) / blockSize; ++b)
    {
        io.clear();
        processor.processBlock (io, midi);
        head.advance (blockSize, rate);

        if (b % 4 == 3) // one block's time for every four
            juce::Thread::sleep ((int) (blockSize * 1000 / rate));
    }
}

/** A processor whose parts play `stem` in the host's timeline (none when `mode` is "empty",
    and held as float beside a processor without stems when it is "float"): the host plays
    20 s from the start, then loops over 40 s in the middle (once round), then plays the end. */
int playProject (const juce::String& mode, const juce::File& stem)
{
    ondtest::useTemporaryUserFolders();
    juce::ScopedJuceInitialiser_GUI juce;

    OndalureAudioProcessor processor { ondtest::offlineAddresses() };
    ondtest::ScriptedPlayHead head;
    processor.setPlayHead (&head);
    processor.prepareToPlay (rate, blockSize);
    ondtest::internals (processor).dawSync = true;

    const auto held = mode == "float" ? readAsFloat (stem) : std::vector<juce::AudioBuffer<float>>();

    if (mode == "float" && held.size() != (size_t) numParts)
        return 1;

    if (mode == "processor")
    {
        for (int n = 0; n < numParts; ++n)
            processor.setDawStem (n, stem, 0.0);

        const auto installed = ondtest::runMessageLoopUntil ([&]
        {
            return ondtest::internals (processor).dawStems.slots().size() == (size_t) numParts && ondtest::internals (processor).pool.getNumJobs() == 0;
        }, 300000);

        if (! installed)
            return 1;
    }

    play (processor, head, 0.0, 20.0);
    head.loop = juce::AudioPlayHead::LoopPoints { 120.0, 200.0 }; // 60 s to 100 s at 120 bpm
    play (processor, head, 50.0, 60.0);
    head.loop.reset();
    play (processor, head, 170.0, 10.0);

    processor.setPlayHead (nullptr);
    return 0;
}

int runBench()
{
    const auto dir = juce::File::createTempFile ("ondalure-bench-dawstems");
    dir.createDirectory();
    const auto self = ondbench::selfPath();
    const auto path = dir.getChildFile ("stem.wav").getFullPathName().toStdString();

    if (! ondbench::runProcess ({ self, "stem", path }).ok)
    {
        std::printf ("could not write the stem\n");
        return 1;
    }
    const auto empty = ondbench::runProcess ({ self, "empty", path });
    const auto held = ondbench::runProcess ({ self, "float", path });
    const auto streamed = ondbench::runProcess ({ self, "processor", path });
    dir.deleteRecursively();

    if (! empty.ok || ! held.ok || ! streamed.ok)
    {
        std::printf ("a child process failed\n");
        return 1;
    }

    const auto above = [&empty] (const ondbench::ProcessRun& r) { return r.peakMegabytes - empty.peakMegabytes; };

    std::printf ("%d parts, %.0f s stereo 16-bit stems at %.0f Hz\n", numParts, stemSeconds, rate);
    std::printf ("%-44s %10s %14s\n", "subject", "peak MiB", "above empty MiB");
    std::printf ("%-44s %10.1f %14s\n", "processor without stems (empty)", empty.peakMegabytes, "-");
    std::printf ("%-44s %10.1f %14.1f\n", "the stems held as float (baseline)", held.peakMegabytes, above (held));
    std::printf ("%-44s %10.1f %14.1f\n", "processor playing the stems in the host", streamed.peakMegabytes, above (streamed));
    std::printf ("processor / float baseline = %.3f\n", above (streamed) / above (held));
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::String mode (argc > 1 ? argv[1] : "");

    if (argc == 3 && mode == "stem")
        return writeStem (juce::File (argv[2])) ? 0 : 1;

    if (argc == 3 && (mode == "empty" || mode == "float" || mode == "processor"))
        return playProject (mode, juce::File (argv[2]));

    return runBench();
}
