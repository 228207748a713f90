// ondalure-bench-align: times AudioAligner::align against decoding its two inputs alone,
// aligning a loaded stem and cutting it (StemAlignJob) against decoding take and stem and
// writing the cut, and AudioAligner::renderAdjusted against sox's and rubberband's time
// stretch, each as a child process, on synthetic music written for the run; and the start of a
// drag (DragOffer) against copying the file it offers. Prints processor and wall times, their
// ratios and the peak memory of every run.
//
// Without arguments it runs the whole bench; the other forms are the child processes:
//   ondalure-bench-align fixtures DIR | decode A B | align A B | render SRC OUT
//                        | alignstem TAKE VERSION STEM OUT | decodewrite TAKE STEM OUT

#include "BenchProcess.h"

#include "align/AudioAligner.h"
#include "align/DragOffer.h"
#include "align/StemAlignJob.h"
#include "align/StemRender.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace
{
constexpr double rate = 44100.0;
constexpr int repeats = 5;

// Chords from one key in a seeded random order, with harmonics, a bass line and a little
// noise; the right channel differs from the left so the mix-down is real work.
juce::AudioBuffer<float> syntheticMusic (double seconds, juce::int64 seed)
{
    static const int scale[] = { 48, 50, 52, 53, 55, 57, 59 };
    juce::Random random (seed);
    juce::AudioBuffer<float> audio (2, (int) (seconds * rate));
    const int chordSamples = (int) (0.8 * rate);

    std::vector<int> roots;
    while ((int) roots.size() * chordSamples < audio.getNumSamples())
        roots.push_back (scale[random.nextInt (7)]);

    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const auto root = roots[(size_t) (i / chordSamples)];
        const auto t = (i % chordSamples) / rate;
        double v = 0.0;

        for (const auto interval : { 0, 4, 7 })
        {
            const auto f = 440.0 * std::pow (2.0, (root + interval - 69) / 12.0);
            v += std::sin (juce::MathConstants<double>::twoPi * f * t) + 0.4 * std::sin (juce::MathConstants<double>::twoPi * 2 * f * t);
        }

        const auto bass = std::sin (juce::MathConstants<double>::twoPi * 440.0 * std::pow (2.0, (root - 12 - 69) / 12.0) * t);
        const auto noise = random.nextFloat() - 0.5f;
        const auto envelope = 0.6 + 0.4 * std::exp (-4.0 * t);
        audio.setSample (0, i, (float) (0.07 * v * envelope + 0.15 * bass + 0.02 * noise));
        audio.setSample (1, i, (float) (0.06 * v * envelope + 0.17 * bass - 0.02 * noise));
    }

    return audio;
}

bool writeAudio (const juce::File& file, const juce::AudioBuffer<float>& audio, juce::AudioFormat& format, int bits, int quality)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), rate, 2, bits, {}, quality));
    if (writer == nullptr)
        return false;
    stream.release();
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

// Decodes a file block by block and keeps nothing: the least any analysis of it costs.
bool decodeFile (juce::AudioFormatManager& formats, const juce::File& file, double& checksum)
{
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return false;

    juce::AudioBuffer<float> block ((int) reader->numChannels, 1 << 16);
    for (juce::int64 offset = 0; offset < reader->lengthInSamples; offset += block.getNumSamples())
    {
        reader->read (&block, 0, block.getNumSamples(), offset, true, true);
        checksum += block.getSample (0, 0);
    }

    return std::isfinite (checksum);
}

int decodeOnly (const juce::File& a, const juce::File& b)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    double checksum = 0.0;
    return decodeFile (formats, a, checksum) && decodeFile (formats, b, checksum) ? 0 : 1;
}

// The least that cutting a stem costs: decode the take and the stem, keep the stem's 60 s from
// 95 s on, and write them as a 16-bit WAV.
int decodeAndWrite (const juce::File& take, const juce::File& stem, const juce::File& out)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    double checksum = 0.0;
    if (! decodeFile (formats, take, checksum))
        return 1;

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (stem));
    if (reader == nullptr)
        return 1;

    const auto from = (juce::int64) (95.0 * rate), length = (juce::int64) (60.0 * rate);
    juce::AudioBuffer<float> cut ((int) reader->numChannels, (int) length);
    juce::AudioBuffer<float> block ((int) reader->numChannels, 1 << 16);

    for (juce::int64 offset = 0; offset < reader->lengthInSamples; offset += block.getNumSamples())
    {
        reader->read (&block, 0, block.getNumSamples(), offset, true, true);
        const auto a = juce::jmax (offset, from), b = juce::jmin (offset + block.getNumSamples(), from + length);
        for (int ch = 0; ch < cut.getNumChannels() && a < b; ++ch)
            cut.copyFrom (ch, (int) (a - from), block, ch, (int) (a - offset), (int) (b - a));
    }

    juce::WavAudioFormat wav;
    return writeAudio (out, cut, wav, 16, 0) ? 0 : 1;
}

int alignStem (const juce::File& take, const juce::File& version, const juce::File& stem, const juce::File& out)
{
    ond::StemAlignJob a;
    a.recording = take;
    a.version = version;
    a.stem = stem;
    a.out = out;
    return a.run().trimmed ? 0 : 1;
}

// Median milliseconds of `fn` over `repeats` runs.
template <typename Fn>
double medianMs (Fn&& fn)
{
    std::vector<double> ms;
    for (int i = 0; i < repeats; ++i)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        fn();
        ms.push_back (juce::Time::getMillisecondCounterHiRes() - start);
    }

    std::sort (ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// The drag of a 3-minute stereo stem once its render has been staged, beside a plain copy.
void benchDragStart (const juce::File& dir, const juce::File& stem)
{
    ond::DragOffer offer;
    const ond::DragOffer::Stem key { 0, "0|L|Bass" };
    const auto staging = offer.stage (key, dir);
    ond::StemRender render;
    render.source = stem;
    render.lenSec = 180.0;
    render.leadSec = ond::StemRender::projectLead (12.5, 0.25);
    offer.staged (staging, render.renderTo (staging.file));

    const auto dragDir = dir.getChildFile ("dragged");
    dragDir.createDirectory();
    int copies = 0;
    const auto copy = medianMs ([&] { staging.file.copyFileTo (dir.getChildFile ("copy" + juce::String (++copies) + ".wav")); });
    bool offered = true;
    const auto drag = medianMs ([&] { offered = offered && offer.offer (key, dragDir, "Bass V1 Standard.wav").existsAsFile(); });

    std::printf ("drag start: 3-minute stereo stem, staged render (median of %d)\n", repeats);
    std::printf ("  %-30s %7.1f ms\n  %-30s %7.1f ms%s\n", "copy the file", copy, "DragOffer::offer", drag, offered ? "" : "  (FAILED)");
    std::printf ("  offer - copy = %.1f ms (target at most 100 ms)\n\n", drag - copy);
}

void printRun (const char* name, const ondbench::ProcessRun& run)
{
    std::printf ("  %-30s cpu %7.3f s  wall %7.3f s  peak %7.1f MB%s\n", name, run.cpuSeconds, run.seconds,
                 run.peakMegabytes, run.ok ? "" : "  (FAILED)");
}

bool writeFixtures (const juce::File& dir)
{
    const auto version = syntheticMusic (180.0, 1);
    juce::AudioBuffer<float> take (2, (int) (60.0 * rate));
    for (int ch = 0; ch < 2; ++ch)
        take.copyFrom (ch, 0, version, ch, (int) (95.0 * rate), take.getNumSamples());

    juce::OggVorbisAudioFormat ogg;
    juce::WavAudioFormat wav;
    auto stem = version;
    stem.applyGain (0.5f);

    return writeAudio (dir.getChildFile ("take.ogg"), take, ogg, 16, 4)
        && writeAudio (dir.getChildFile ("version.ogg"), version, ogg, 16, 4)
        && writeAudio (dir.getChildFile ("stem.ogg"), stem, ogg, 16, 4)
        && writeAudio (dir.getChildFile ("version.wav"), version, wav, 16, 0);
}

int runBench()
{
    const auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getChildFile ("ondalure-bench-align-" + juce::String (juce::Time::currentTimeMillis()));
    dir.createDirectory();

    // The children's alignment log goes into the bench's folder, not the user's.
    setenv ("XDG_CACHE_HOME", dir.getChildFile ("cache").getFullPathName().toRawUTF8(), 1);

    // A child process writes the fixtures: a child's peak memory counts its parent's peak
    // until it execs, so the parent itself stays small.
    const auto self = ondbench::selfPath();
    if (! ondbench::runProcess ({ self, "fixtures", dir.getFullPathName().toStdString() }).ok)
    {
        std::printf ("could not write the fixtures in %s\n", dir.getFullPathName().toRawUTF8());
        return 1;
    }

    const auto rec = dir.getChildFile ("take.ogg"), gen = dir.getChildFile ("version.ogg");
    const auto wavIn = dir.getChildFile ("version.wav");
    const auto path = [] (const juce::File& f) { return f.getFullPathName().toStdString(); };

    std::printf ("align: 60 s stereo take against a 180 s stereo version, Ogg Vorbis, 44.1 kHz (median of %d)\n", repeats);
    const auto decode = ondbench::medianRun ({ self, "decode", path (rec), path (gen) }, repeats);
    const auto align = ondbench::medianRun ({ self, "align", path (rec), path (gen) }, repeats);
    printRun ("decode both files only", decode);
    printRun ("AudioAligner::align", align);
    std::printf ("  align / decode = %.2fx cpu, %.2fx wall (target at most 1.5x)\n\n",
                 align.cpuSeconds / decode.cpuSeconds, align.seconds / decode.seconds);

    const auto stem = dir.getChildFile ("stem.ogg"), cut = dir.getChildFile ("cut.wav");
    std::printf ("align a loaded stem: 60 s take, 180 s version and stem, Ogg Vorbis, cut to a WAV (median of %d)\n", repeats);
    const auto baseline = ondbench::medianRun ({ self, "decodewrite", path (rec), path (stem), path (cut) }, repeats);
    const auto aligned = ondbench::medianRun ({ self, "alignstem", path (rec), path (gen), path (stem), path (cut) }, repeats);
    printRun ("decode take+stem, write cut", baseline);
    printRun ("StemAlignJob::run", aligned);
    std::printf ("  align stem / decode+write = %.2fx cpu, %.2fx wall (target at most 1.5x)\n\n",
                 aligned.cpuSeconds / baseline.cpuSeconds, aligned.seconds / baseline.seconds);

    benchDragStart (dir, wavIn);

    std::printf ("render: 180 s stereo 44.1 kHz WAV stretched by 1.25 (median of %d)\n", repeats);
    const auto render = ondbench::medianRun ({ self, "render", path (wavIn), path (dir.getChildFile ("ours.wav")) }, repeats);
    const auto sox = ondbench::medianRun ({ "sox", path (wavIn), path (dir.getChildFile ("sox.wav")), "tempo", "0.8" }, repeats);
    const auto rubberband = ondbench::medianRun ({ "rubberband", "-t", "1.25", path (wavIn), path (dir.getChildFile ("rb.wav")) }, repeats);
    printRun ("AudioAligner::renderAdjusted", render);
    printRun ("sox tempo 0.8", sox);
    printRun ("rubberband -t 1.25", rubberband);
    std::printf ("  render / sox = %.2fx cpu, %.2fx wall (target at most 1.5x)\n",
                 render.cpuSeconds / sox.cpuSeconds, render.seconds / sox.seconds);
    std::printf ("  rubberband / render = %.2fx cpu, %.2fx wall faster (target at least 3x)\n",
                 rubberband.cpuSeconds / render.cpuSeconds, rubberband.seconds / render.seconds);

    // A child counts the bench's own size until it has replaced itself; peaks below show as this.
    std::printf ("\npeak memory floor of a child of this bench: %.1f MB\n", ondbench::runProcess ({ "true" }).peakMegabytes);

    dir.deleteRecursively();
    return align.ok && decode.ok && baseline.ok && aligned.ok && render.ok && sox.ok && rubberband.ok ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::String mode (argc > 1 ? argv[1] : "");

    if (mode == "fixtures" && argc == 3)
        return writeFixtures (juce::File (argv[2])) ? 0 : 1;

    if (mode == "decode" && argc == 4)
        return decodeOnly (juce::File (argv[2]), juce::File (argv[3]));

    if (mode == "align" && argc == 4)
        return ond::AudioAligner::align (juce::File (argv[2]), juce::File (argv[3])).ok ? 0 : 1;

    if (mode == "decodewrite" && argc == 5)
        return decodeAndWrite (juce::File (argv[2]), juce::File (argv[3]), juce::File (argv[4]));

    if (mode == "alignstem" && argc == 6)
        return alignStem (juce::File (argv[2]), juce::File (argv[3]), juce::File (argv[4]), juce::File (argv[5]));

    if (mode == "render" && argc == 4)
        return ond::AudioAligner::renderAdjusted (juce::File (argv[2]), 0.0, 180.0, 0.0, 1.25, juce::File (argv[3]), 0.0) ? 0 : 1;

    return runBench();
}
