// The road of a take against the local service, timed: each step and each status the window
// showed, the message thread's longest stalls by step with where they happened, the plug-in's
// own time between the service's events during Play for Me, and the first part's alignment
// against decoding its take and stem alone. Needs a display (run under xvfb-run). Prints
// figures; it checks nothing the road test does not.
//
//   ondalure-bench-road [TAKE_SECONDS]        the road with takes of that length (default 30)
//   ondalure-bench-road decode TAKE STEM      child processes: decoding alone,
//   ondalure-bench-road cut TAKE STEM OUT START END LEAD     the road's alignment (a known region),
//   ondalure-bench-road align TAKE VERSION STEM OUT          and the aligner's analysis

#include "BenchProcess.h"
#include "MessageThreadWatchdog.h"
#include "Road.h"
#include "TestEnvironment.h"
#include "WindowManagerAtoms.h"
#include "align/StemAlignJob.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <optional>
#include <vector>

namespace
{
constexpr int repeats = 3;

//==============================================================================
// Child processes.

int decodeOnly (const juce::File& take, const juce::File& stem)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    double checksum = 0.0;

    for (const auto& file : { take, stem })
    {
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        if (reader == nullptr)
            return 1;

        juce::AudioBuffer<float> block ((int) reader->numChannels, 1 << 16);
        for (juce::int64 offset = 0; offset < reader->lengthInSamples; offset += block.getNumSamples())
        {
            reader->read (&block, 0, block.getNumSamples(), offset, true, true);
            checksum += block.getSample (0, 0);
        }
    }

    return std::isfinite (checksum) ? 0 : 1;
}

int alignStem (const juce::File& take, const juce::File& version, const juce::File& stem, const juce::File& out,
               std::optional<std::array<double, 3>> region)
{
    ond::StemAlignJob job;
    job.recording = take;
    job.version = version;
    job.stem = stem;
    job.out = out;

    if (region)
    {
        job.hasRegion = true;
        job.regionStart = (*region)[0];
        job.regionEnd = (*region)[1];
        job.regionLead = (*region)[2];
    }

    return job.run().trimmed ? 0 : 1;
}

//==============================================================================
// The service's request log.

struct Request
{
    double arrivedMs = 0.0, answeredMs = 0.0;
    juce::String method, path;
    int status = 0;
};

std::vector<Request> readRequests (const juce::File& log)
{
    std::vector<Request> requests;
    juce::StringArray lines;
    lines.addLines (log.loadFileAsString());

    for (const auto& line : lines)
    {
        auto words = juce::StringArray::fromTokens (line, " ", "");
        if (words.size() == 6 && words[0] == "request")
            requests.push_back ({ words[1].getDoubleValue(), words[2].getDoubleValue(), words[3], words[4], words[5].getIntValue() });
    }

    return requests;
}

/** Of the time from `from` to `to`: how much the service spent answering requests (their
    union), the rest being the plug-in's. */
double serviceMsWithin (const std::vector<Request>& requests, double from, double to)
{
    std::vector<std::pair<double, double>> spans;
    for (const auto& r : requests)
        if (r.answeredMs > from && r.arrivedMs < to)
            spans.push_back ({ juce::jmax (from, r.arrivedMs), juce::jmin (to, r.answeredMs) });

    std::sort (spans.begin(), spans.end());
    double total = 0.0, end = from;

    for (const auto& [a, b] : spans)
    {
        total += juce::jmax (0.0, b - juce::jmax (a, end));
        end = juce::jmax (end, b);
    }

    return total;
}

struct Gap
{
    const char* name;
    double from = 0.0, to = 0.0;
    bool found = false;
};

/** The three gaps of Play for Me that are the plug-in's to fill: from the click to the vocal
    check's request, from the check's answer to the generation's request, and from the
    delivery of the picked instrument's stem to the stem playing in sync. */
std::vector<Gap> playForMeGaps (const std::vector<Request>& requests, const ondtest::Road::PlayForMeTimes& play)
{
    std::vector<Gap> gaps { { "click -> vocal check request" }, { "check's answer -> generation request" },
                            { "stem delivered -> in sync" } };
    const Request* check = nullptr;
    const Request* generate = nullptr;

    for (const auto& r : requests)
    {
        if (check == nullptr && r.arrivedMs >= play.clickMs && r.path.startsWith ("/detect_vocals"))
            check = &r;
        if (check != nullptr && generate == nullptr && r.arrivedMs >= check->arrivedMs && r.path.startsWith ("/generate"))
            generate = &r;
    }

    if (check != nullptr)
        gaps[0] = { gaps[0].name, play.clickMs, check->arrivedMs, true };

    if (check != nullptr && generate != nullptr)
    {
        // The check's answer: the last of the stem server's answers before the generation's request.
        double answer = -1.0;
        for (const auto& r : requests)
            if (! r.path.startsWith ("/api/") && r.arrivedMs >= check->arrivedMs && r.answeredMs <= generate->arrivedMs)
                answer = juce::jmax (answer, r.answeredMs);

        if (answer > 0.0)
            gaps[1] = { gaps[1].name, answer, generate->arrivedMs, true };
    }

    if (generate != nullptr && play.inSyncMs > 0.0)
    {
        double delivered = -1.0;
        for (const auto& r : requests)
            if (r.path.startsWith ("/download/") && r.path.containsIgnoreCase (play.instrument)
                && r.arrivedMs >= generate->arrivedMs && r.answeredMs <= play.inSyncMs)
                delivered = juce::jmax (delivered, r.answeredMs);

        if (delivered > 0.0)
            gaps[2] = { gaps[2].name, delivered, play.inSyncMs, true };
    }

    return gaps;
}

void printPlayForMe (const std::vector<Request>& requests, const std::vector<ondtest::Road::PlayForMeTimes>& plays)
{
    std::printf ("\nPlay for Me, the plug-in's own time between the service's events\n"
                 "(the gap, less the time the service spent answering requests within it):\n");

    for (size_t i = 0; i < plays.size(); ++i)
    {
        double own = 0.0;
        std::printf ("  part %d (%s)\n", (int) i + 1, plays[i].instrument.toRawUTF8());

        for (const auto& gap : playForMeGaps (requests, plays[i]))
        {
            if (! gap.found)
            {
                std::printf ("    %-40s not found in the service's log\n", gap.name);
                continue;
            }

            const auto service = serviceMsWithin (requests, gap.from, gap.to);
            own += gap.to - gap.from - service;
            std::printf ("    %-40s %8.1f ms, service %8.1f ms, plug-in %8.1f ms\n", gap.name, gap.to - gap.from, service,
                         gap.to - gap.from - service);

            for (const auto& r : requests)
                if (r.answeredMs > gap.from && r.arrivedMs < gap.to)
                    std::printf ("        %+9.1f ms  %7.1f ms  %s %s %d\n", r.arrivedMs - gap.from, r.answeredMs - r.arrivedMs,
                                 r.method.toRawUTF8(), r.path.toRawUTF8(), r.status);
        }

        std::printf ("    plug-in's own share: %.2f s (goal at most 2 s)\n", own / 1000.0);
    }
}

//==============================================================================
void printRun (const char* name, const ondbench::ProcessRun& run)
{
    std::printf ("  %-44s cpu %7.3f s  wall %7.3f s%s\n", name, run.cpuSeconds, run.seconds, run.ok ? "" : "  (FAILED)");
}

/** The version's mix, as the stem server delivers it (a 16-bit WAV): its stems summed, as they
    add up to it. Empty when none can be read. */
juce::File mixStems (const juce::StringArray& stems, const juce::File& out)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    juce::AudioBuffer<float> mix;
    double rate = 0.0;

    for (const auto& stem : stems)
    {
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File (stem)));
        if (reader == nullptr)
            continue;

        juce::AudioBuffer<float> audio (2, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        rate = reader->sampleRate;

        if (audio.getNumSamples() > mix.getNumSamples())
            mix.setSize (2, audio.getNumSamples(), true, true);

        for (int ch = 0; ch < 2; ++ch)
            mix.addFrom (ch, 0, audio, ch, 0, audio.getNumSamples());
    }

    juce::WavAudioFormat wav;
    out.deleteFile();
    std::unique_ptr<juce::AudioFormatWriter> writer (mix.getNumSamples() > 0 ? wav.createWriterFor (new juce::FileOutputStream (out), rate, 2, 16, {}, 0)
                                                                             : nullptr);
    return writer != nullptr && writer->writeFromAudioSampleBuffer (mix, 0, mix.getNumSamples()) ? out : juce::File();
}

/** Part 1's alignment at the road's length, as the road ran it (the service's region known:
    cut and write) and with the aligner's analysis (the take against the version's mix), each
    beside decoding the take and the stem alone. */
void printAlignment (ondtest::Road& road, const juce::File& scratch)
{
    auto& live = road.window().live();
    const auto take = road.processor().takeFile();
    const auto stem = live.loadedStemFile;
    const auto v = juce::jlimit (0, 1, live.loadedStemVersion);
    juce::StringArray stems;

    for (const auto& [key, file] : live.stemCacheMap)
        if (key.startsWith (juce::String (v) + "|"))
            stems.add (file);

    std::printf ("\nalignment of part 1's %s stem: take %s (%s), stem %s (%s), median of %d by processor time\n",
                 live.loadedStemInstrument.toRawUTF8(), take.getFileName().toRawUTF8(),
                 juce::File::descriptionOfSizeInBytes (take.getSize()).toRawUTF8(), stem.getFileName().toRawUTF8(),
                 juce::File::descriptionOfSizeInBytes (stem.getSize()).toRawUTF8(), repeats);

    if (! take.existsAsFile() || ! stem.existsAsFile())
    {
        std::printf ("  the take or the stem is missing\n");
        return;
    }

    const auto self = ondbench::selfPath();
    const auto path = [] (const juce::File& f) { return f.getFullPathName().toStdString(); };
    const auto out = scratch.getChildFile ("aligned.wav");
    const auto number = [] (double x) { return juce::String (x, 6).toStdString(); };

    const auto decode = ondbench::medianRun ({ self, "decode", path (take), path (stem) }, repeats);
    const auto cut = ondbench::medianRun ({ self, "cut", path (take), path (stem), path (out), number (live.verRegionStart[v]),
                                            number (live.verRegionEnd[v]), number (live.verLeadSilence[v]) }, repeats);
    printRun ("decode take and stem only", decode);
    printRun ("StemAlignJob, region known (the road's)", cut);
    std::printf ("  road's alignment / decode = %.2fx cpu, %.2fx wall\n", cut.cpuSeconds / decode.cpuSeconds, cut.seconds / decode.seconds);

    const auto version = mixStems (stems, scratch.getChildFile ("version.wav"));

    if (! version.existsAsFile())
    {
        std::printf ("  no version mix to align against\n");
        return;
    }

    const auto align = ondbench::medianRun ({ self, "align", path (take), path (version), path (stem), path (out) }, repeats);
    std::printf ("  (version: the %d stems of version %d mixed into a 16-bit WAV, %s)\n", stems.size(), v + 1,
                 juce::File::descriptionOfSizeInBytes (version.getSize()).toRawUTF8());
    printRun ("StemAlignJob, analysis against the version", align);
    std::printf ("  analysis alignment / decode = %.2fx cpu, %.2fx wall (goal at most 1.5x cpu)\n",
                 align.cpuSeconds / decode.cpuSeconds, align.seconds / decode.seconds);
}

int runRoad (double takeSeconds)
{
    ondtest::useTemporaryUserFolders();
    ondtest::internWindowManagerAtoms(); // the window goes on a bare display
    juce::ScopedJuceInitialiser_GUI juce;

    const auto session = juce::File::createTempFile ("road-bench");
    int result = 1;

    {
        ondtest::Road road (session, takeSeconds);

        if (! road.ready())
        {
            std::cerr << "the local service did not start\n";
            return 1;
        }

        std::printf ("the road with %.0f s takes\n", takeSeconds);
        ondtest::MessageThreadWatchdog watchdog;
        road.watchWith (&watchdog);
        const auto arrived = road.travel (session.getChildFile ("saved"));
        road.watchWith (nullptr);

        std::cout << road.timings() << watchdog.report() << std::endl;
        const auto longest = watchdog.longest();
        std::printf ("longest message-thread stall: %.1f ms (%s; goal under 50 ms)\n", longest.ms, longest.place.toRawUTF8());

        printPlayForMe (readRequests (road.serviceLog()), road.plays);

        if (arrived)
            printAlignment (road, session);
        else
            std::cerr << "The road stopped: " << road.problems.joinIntoString ("; ") << "\n";

        result = arrived ? 0 : 1;
    }

    session.deleteRecursively();
    return result;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::String mode (argc > 1 ? argv[1] : "");
    const auto file = [argv] (int i) { return juce::File (argv[i]); };

    if (mode == "decode" && argc == 4)
        return decodeOnly (file (2), file (3));

    if (mode == "cut" && argc == 8)
        return alignStem (file (2), {}, file (3), file (4),
                          std::array<double, 3> { std::atof (argv[5]), std::atof (argv[6]), std::atof (argv[7]) });

    if (mode == "align" && argc == 6)
        return alignStem (file (2), file (3), file (4), file (5), std::nullopt);

    const auto seconds = argc > 1 ? mode.getDoubleValue() : 30.0;

    if (argc > 2 || seconds < 5.0 || seconds > 300.0)
    {
        std::cerr << "usage: ondalure-bench-road [TAKE_SECONDS (5-300, default 30)]\n";
        return 2;
    }

    return runRoad (seconds);
}
