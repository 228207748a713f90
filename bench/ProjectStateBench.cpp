// Saving and restoring a 20-part project (a 60 s stereo Ogg recording and a 60 s stereo
// WAV stem per part), beside reading the same files from disk in the same run: into a
// block per file, and into one fresh block of their total size (which, like the saved
// state, must be paged in as it is filled).
// Counters: "blobMB" (size of the saved state), "heapGrowth/blob" (heap bytes a save
// obtains, an upper bound of its extra peak memory, over the blob size) and "rewritten"
// (files a restore into a folder that already holds them replaced; must stay 0).

#include "plugin/PluginProcessor.h"

#include "HeapGrowthCounter.h"
#include "RatioReporter.h"
#include "TestEnvironment.h"

#include <sys/stat.h>

namespace
{
constexpr int numParts = 20;
constexpr double rate = 44100.0;
constexpr double seconds = 60.0;

/** One 60 s stereo take as the recorder writes it: Ogg Vorbis at quality index 8. */
juce::File encodeTake (const juce::File& file)
{
    const auto length = (int) (seconds * rate);
    juce::AudioBuffer<float> audio (2, length);
    juce::Random random (5);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            audio.setSample (ch, i, 0.3f * (float) std::sin (0.01 * i) + 0.05f * (random.nextFloat() - 0.5f));

    file.deleteFile();
    juce::OggVorbisAudioFormat ogg;
    std::unique_ptr<juce::AudioFormatWriter> writer (ogg.createWriterFor (new juce::FileOutputStream (file), rate, 2, 0, {}, 8));
    writer->writeFromAudioSampleBuffer (audio, 0, length);
    return file;
}

/** A processor whose 20 parts each hold a recording and a loaded stem in its instance folder. */
struct Project
{
    Project()
    {
        const auto dir = processor.instanceDir();
        const auto take = encodeTake (dir.getChildFile ("take.tmp"));
        const auto stem = ondtest::writeSineWav (dir.getChildFile ("stem.tmp"), rate, seconds, 220.0, 2);
        processor.parts.resize (numParts);

        for (int n = 0; n < numParts; ++n)
        {
            auto& part = processor.parts[(size_t) n];
            part.valid = true;
            part.recordingFile = processor.partRecordingFile (n);
            part.loadedStemFile = dir.getChildFile ("p" + juce::String (n) + "/stems/suno_bass.wav");
            part.loadedStemFile.getParentDirectory().createDirectory();
            take.copyFileTo (part.recordingFile);
            stem.copyFileTo (part.loadedStemFile);
            files.add (part.recordingFile);
            files.add (part.loadedStemFile);
        }

        take.deleteFile();
        stem.deleteFile();
    }

    OndalureAudioProcessor processor { ondtest::offlineAddresses() };
    juce::Array<juce::File> files;
};

Project& project()
{
    static Project p;
    return p;
}

void readFiles (benchmark::State& state)
{
    auto& p = project();

    for (auto _ : state)
    {
        for (auto& f : p.files)
        {
            juce::MemoryBlock data;
            f.loadFileAsData (data);
            benchmark::DoNotOptimize (data.getData());
        }
    }
}

/** The same reads into one fresh block of their total size, as a save must fill one. */
void readFilesIntoOneBlock (benchmark::State& state)
{
    auto& p = project();
    juce::int64 total = 0;

    for (auto& f : p.files)
        total += f.getSize();

    for (auto _ : state)
    {
        juce::MemoryBlock all ((size_t) total);
        auto* dest = static_cast<char*> (all.getData());

        for (auto& f : p.files)
        {
            juce::FileInputStream in (f);
            dest += in.read (dest, (int) f.getSize());
        }

        benchmark::DoNotOptimize (all.getData());
    }
}

void saveState (benchmark::State& state)
{
    auto& p = project();
    double growth = 0.0, blobSize = 0.0;

    for (auto _ : state)
    {
        juce::MemoryBlock blob;
        ondbench::ScopedHeapGrowth heap;
        p.processor.getStateInformation (blob);
        growth = (double) heap.bytes();
        blobSize = (double) blob.getSize();
        benchmark::DoNotOptimize (blob.getData());
    }

    state.counters["blobMB"] = blobSize / (1024.0 * 1024.0);
    state.counters["heapGrowth/blob"] = growth / blobSize;
}

ino_t inodeOf (const juce::File& f)
{
    struct stat st {};
    return stat (f.getFullPathName().toRawUTF8(), &st) == 0 ? st.st_ino : 0;
}

void restoreOverTheSameFiles (benchmark::State& state)
{
    auto& p = project();
    juce::MemoryBlock blob;
    p.processor.getStateInformation (blob);

    std::vector<ino_t> before;
    for (auto& f : p.files)
        before.push_back (inodeOf (f));

    OndalureAudioProcessor target { ondtest::offlineAddresses() };

    for (auto _ : state)
        target.setStateInformation (blob.getData(), (int) blob.getSize());

    int rewritten = 0;
    for (int i = 0; i < p.files.size(); ++i)
        rewritten += inodeOf (p.files[i]) != before[(size_t) i] ? 1 : 0;

    state.counters["rewritten"] = rewritten;
}
} // namespace

BENCHMARK (readFiles)->Unit (benchmark::kMillisecond)->Iterations (10);
BENCHMARK (readFilesIntoOneBlock)->Unit (benchmark::kMillisecond)->Iterations (10);
BENCHMARK (saveState)->Unit (benchmark::kMillisecond)->Iterations (10);
BENCHMARK (restoreOverTheSameFiles)->Unit (benchmark::kMillisecond)->Iterations (10);

static const bool ratiosDeclared = []
{
    ondbench::compareWith ("saveState/iterations:10", "readFiles/iterations:10");
    ondbench::compareWith ("saveState/iterations:10", "readFilesIntoOneBlock/iterations:10");
    ondbench::compareWith ("restoreOverTheSameFiles/iterations:10", "readFiles/iterations:10");
    return true;
}();
