// Saving and restoring a 20-part project of 3-minute songs whose state reaches its 1 GiB
// budget: per part a 3-minute stereo Ogg take, and the loaded stem and three cached stems as
// 3-minute stereo FLAC files (cached stems of the last parts stay out of the state). Beside
// them, in the same run: reading the files the state embeds, into a block per file and into
// one fresh block of their total size (which, like the host's block, must be paged in as it
// is filled), and writing them into an empty folder, each flushed to the disk.
// Counters: "blobMB" (size of the saved state), "leftOut" (files the budget kept out),
// "heapGrowth/blob" (heap bytes a save obtains, an upper bound of its extra peak memory,
// over the blob size) and "rewritten" (files a restore on the same machine replaced; must
// stay 0).

#include "ProcessorInternals.h"
#include "plugin/PluginProcessor.h"

#include "HeapGrowthCounter.h"
#include "RatioReporter.h"
#include "TestEnvironment.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr int numParts = 20;
constexpr int cachedStems = 3;
constexpr double rate = 44100.0;
constexpr double seconds = 180.0;

/** A 3-minute stereo song: a few chords under noise, the channels different. */
juce::AudioBuffer<float> song()
{
    const auto length = (int) (seconds * rate);
    juce::AudioBuffer<float> audio (2, length);
    juce::Random random (5);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
        {
            const auto chord = 110.0 * (1 + (i / (int) (2 * rate)) % 4);
            audio.setSample (ch, i, (float) (0.2 * std::sin (juce::MathConstants<double>::twoPi * chord * (ch + 1) * i / rate)
                                             + 0.1 * std::sin (juce::MathConstants<double>::twoPi * chord * 1.5 * i / rate))
                                        + 0.05f * (random.nextFloat() - 0.5f));
        }

    return audio;
}

/** `audio` written as `file` by `format`: a take is Ogg Vorbis at quality index 8, a stem 16-bit FLAC. */
juce::File encode (const juce::File& file, juce::AudioFormat& format, const juce::AudioBuffer<float>& audio, int bits, int quality)
{
    file.deleteFile();
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (new juce::FileOutputStream (file), rate, 2, bits, {}, quality));
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    return file;
}

/** The paths (inside the instance folder) and sizes of the files a saved state embeds. */
std::vector<std::pair<juce::String, juce::int64>> embeddedFiles (const juce::MemoryBlock& blob)
{
    std::vector<std::pair<juce::String, juce::int64>> files;
    juce::MemoryInputStream in (blob, false);
    in.readInt();
    in.readString();

    for (auto count = in.readInt(); count > 0; --count)
    {
        const auto path = in.readString();
        const auto length = in.readInt64();
        in.skipNextBytes (length);
        files.emplace_back (path, length);
    }

    return files;
}

/** The project's instance folder with its 20 parts' files, and its state saved once. */
struct Project
{
    Project()
    {
        auto processor = std::make_unique<OndalureAudioProcessor> (ondtest::offlineAddresses());
        dir = processor->instanceDir();
        id = ondtest::internals (*processor).instanceId;

        const auto audio = song();
        juce::OggVorbisAudioFormat ogg;
        juce::FlacAudioFormat flac;
        const auto take = encode (dir.getChildFile ("take.tmp"), ogg, audio, 0, 8);
        const auto stem = encode (dir.getChildFile ("stem.tmp"), flac, audio, 16, 0);
        processor->partRecords().resize (numParts);

        for (int n = 0; n < numParts; ++n)
        {
            auto& part = processor->partRecords()[(size_t) n];
            const auto stems = dir.getChildFile ("p" + juce::String (n) + "/stems");
            stems.createDirectory();
            part.valid = true;
            part.recordingFile = processor->partRecordingFile (n);
            part.loadedStemFile = stems.getChildFile ("suno_bass.flac");
            take.copyFileTo (part.recordingFile);
            stem.copyFileTo (part.loadedStemFile);

            for (int s = 0; s < cachedStems; ++s)
            {
                const auto cached = stems.getChildFile ("cached_" + juce::String (s) + ".flac");
                stem.copyFileTo (cached);
                part.stemCacheKeys.add ("v0:" + juce::String (s));
                part.stemCacheVals.add (cached.getFullPathName());
            }
        }

        take.deleteFile();
        stem.deleteFile();
        processor->getStateInformation (blob);

        for (auto& [path, size] : embeddedFiles (blob))
            files.add (dir.getChildFile (path));

        // The processor goes, as when the host closes the project: its folder stays.
    }

    juce::File dir;
    juce::String id;
    juce::MemoryBlock blob;
    juce::Array<juce::File> files; ///< the embedded ones
};

Project& project()
{
    static Project p;
    return p;
}

juce::int64 totalSize (const juce::Array<juce::File>& files)
{
    juce::int64 total = 0;

    for (auto& f : files)
        total += f.getSize();

    return total;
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
    const auto total = totalSize (p.files);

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

/** A processor holding the project, as the host has it open. */
std::unique_ptr<OndalureAudioProcessor> openProject()
{
    auto& p = project();
    auto processor = std::make_unique<OndalureAudioProcessor> (ondtest::offlineAddresses());
    processor->setStateInformation (p.blob.getData(), (int) p.blob.getSize());
    return processor;
}

void saveState (benchmark::State& state)
{
    auto& p = project();
    const auto processor = openProject();
    double growth = 0.0, blobSize = 0.0;

    for (auto _ : state)
    {
        juce::MemoryBlock blob;
        ondbench::ScopedHeapGrowth heap;
        processor->getStateInformation (blob);
        growth = (double) heap.bytes();
        blobSize = (double) blob.getSize();
        benchmark::DoNotOptimize (blob.getData());
    }

    state.counters["blobMB"] = blobSize / (1024.0 * 1024.0);
    state.counters["leftOut"] = numParts * (2 + cachedStems) - p.files.size();
    state.counters["heapGrowth/blob"] = growth / blobSize;
}

ino_t inodeOf (const juce::File& f)
{
    struct stat st {};
    return stat (f.getFullPathName().toRawUTF8(), &st) == 0 ? st.st_ino : 0;
}

/** The project reopened where it was saved: every file is there already. */
void restoreOnTheSameMachine (benchmark::State& state)
{
    auto& p = project();
    std::vector<ino_t> before;

    for (auto& f : p.files)
        before.push_back (inodeOf (f));

    for (auto _ : state)
        openProject();

    int rewritten = 0;
    for (int i = 0; i < p.files.size(); ++i)
        rewritten += inodeOf (p.files[i]) != before[(size_t) i] ? 1 : 0;

    state.counters["rewritten"] = rewritten;
}

/** Empties the project's folder (the files stay aside) for the time of a benchmark. */
struct ElsewhereScope
{
    ElsewhereScope() : aside (project().dir.getSiblingFile ("aside")) { project().dir.moveFileTo (aside); }

    ~ElsewhereScope()
    {
        project().dir.deleteRecursively();
        aside.moveFileTo (project().dir);
    }

    juce::File aside;
};

/** The project opened on a machine that has none of its files. */
void restoreOnAnotherMachine (benchmark::State& state)
{
    ElsewhereScope elsewhere;

    for (auto _ : state)
    {
        state.PauseTiming();
        project().dir.deleteRecursively();
        sync(); // each write starts with nothing waiting for the disk
        state.ResumeTiming();
        openProject();
    }
}

/** The embedded files written from the saved state into an empty folder, one stream each,
    each flushed to the disk as a restore flushes it (so that a crash leaves no half file). */
void writeFiles (benchmark::State& state)
{
    auto& p = project();
    const auto dir = p.dir.getSiblingFile ("written");
    std::vector<std::pair<juce::File, juce::MemoryBlock>> files;

    for (auto& f : p.files)
    {
        juce::MemoryBlock data;
        f.loadFileAsData (data);
        files.emplace_back (dir.getChildFile (f.getRelativePathFrom (p.dir)), std::move (data));
    }

    for (auto _ : state)
    {
        state.PauseTiming();
        dir.deleteRecursively();
        sync();
        state.ResumeTiming();

        for (auto& [file, data] : files)
        {
            file.getParentDirectory().createDirectory();
            juce::FileOutputStream out (file);
            out.write (data.getData(), data.getSize());
            out.flush();
        }
    }

    dir.deleteRecursively();
}
} // namespace

BENCHMARK (readFiles)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (readFilesIntoOneBlock)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (saveState)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (restoreOnTheSameMachine)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (writeFiles)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (restoreOnAnotherMachine)->Unit (benchmark::kMillisecond)->Iterations (3);

static const bool ratiosDeclared = []
{
    ondbench::compareWith ("saveState/iterations:5", "readFiles/iterations:5");
    ondbench::compareWith ("saveState/iterations:5", "readFilesIntoOneBlock/iterations:5");
    ondbench::compareWith ("restoreOnTheSameMachine/iterations:5", "readFiles/iterations:5");
    ondbench::compareWith ("restoreOnAnotherMachine/iterations:3", "writeFiles/iterations:3");
    return true;
}();
