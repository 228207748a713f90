/*
 * Places a generated stem against a recording and renders the placed stretch. align computes
 * chroma frames for both files in parallel and finds the recording's loud region. It passes that
 * region and the generated frames to searchBestLag, and turns the winning frame lag into seconds
 * through the chroma hop. trimToRegion and renderAdjusted then cut a stretch out of a file.
 * renderAdjusted can also shift and WSOLA-stretch it. Both pad silence in front, fade the edges
 * and write a 16-bit WAV. None of the functions shares state.
 */
#include "AudioAligner.h"

#include "AlignLog.h"
#include "ChromaFeatures.h"
#include "LagSearch.h"
#include "RenderOutput.h"
#include "WsolaStretch.h"
#include "core/CheckedAudioFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <limits>

namespace ond
{
namespace
{
// The search first looks this far; it becomes ceil (20 / hop) frames, clamped to 0..maxLag.
constexpr double searchWindowSeconds = 20.0;

juce::String sizeSummary (const juce::File& recording, int recFrames, const juce::File& generated, int genFrames)
{
    // A missing file's negative size counts as 0; the sizes are whole kilobytes.
    const auto kb = [] (const juce::File& f) { return juce::String (juce::jmax (f.getSize(), (juce::int64) 0) / 1024); };
    return "rec[" + juce::String (recFrames) + "f/" + kb (recording) + "KB] gen["
           + juce::String (genFrames) + "f/" + kb (generated) + "KB]";
}

bool fitsInBuffer (long long samples)
{
    // AudioBuffer sizes are int, so longer renders are refused rather than truncated.
    return samples <= std::numeric_limits<int>::max();
}
} // namespace

AudioAligner::Result AudioAligner::align (const juce::File& recording, const juce::File& generated)
{
    Result result;

    // The two analyses are independent: the recording's runs beside the generated file's.
    auto recordingAnalysis = std::async (std::launch::async, [&recording] { return computeChroma (recording); });
    const auto gen = computeChroma (generated);
    const auto rec = recordingAnalysis.get();
    const auto n0 = (int) rec.frames.size();
    const auto m = (int) gen.frames.size();

    // Fewer than 4 frames on either side fails; the message names the side that has too few, or
    // both.
    if (n0 < 4 || m < 4)
    {
        const auto summary = sizeSummary (recording, n0, generated, m);
        result.message = (n0 >= 4 ? "generated audio unreadable - "
                          : m >= 4 ? "recording empty/unreadable - "
                                   : "not enough audio - ") + summary;
        alog ("FAIL not enough: " + summary);
        return result;
    }

    const auto hop = chroma::hopSeconds;

    // The active region: frames louder than 8 % of the loudest (and than -48 dBFS).
    const auto loudest = juce::jmax ((double) *std::max_element (rec.rms.begin(), rec.rms.end()), 0.0);
    // For example a loudest frame of 0.5 gives 0.04; a loudest frame of 0.02 gives 0.0016, raised
    // to the floor 0.004.
    const auto threshold = juce::jmax (0.08 * loudest, 0.004);
    // start stays n0 when no frame reaches the threshold; end then equals start and the fallback
    // below takes the whole recording.
    auto start = n0;

    for (int i = 0; i < n0; ++i)
        if (rec.rms[(size_t) i] >= threshold)
        {
            start = i;
            break;
        }

    auto end = start;
    // The scan stops at start, so a found start always yields end of at least start + 1.
    for (int i = n0 - 1; i >= start; --i)
        if (rec.rms[(size_t) i] >= threshold)
        {
            end = i + 1;
            break;
        }

    // Loud content of three frames or fewer is too short to match; the whole recording is used,
    // with no lead.
    if (end - start <= 3)
    {
        start = 0;
        end = n0;
    }

    result.recLeadSec = start * hop;

    // For example m = 1000 and a 300-frame region give nc 300 and maxLag 700; a 1500-frame region
    // gives nc 1000 and maxLag 0. Either way bestLag + nc never passes m.
    const auto nc = juce::jmin (m, end - start);
    const auto maxLag = m - nc;
    const auto window = juce::jlimit (0, maxLag, (int) std::ceil (searchWindowSeconds / hop));
    const auto search = searchBestLag (rec.frames, start, nc, gen.frames, window, maxLag);

    result.ok = true;
    result.bestLag = search.bestLag;
    result.widened = search.widened;
    result.genStartSec = search.bestLag * hop;
    result.genEndSec = (search.bestLag + nc) * hop;
    // The score is clamped into 0..1 before it is reported as confidence.
    result.confidence = juce::jlimit (0.0, 1.0, search.score);
    result.tempoRatio = 1.0;

    alog ("OK xcorr N0=" + juce::String (n0) + " content=[" + juce::String (start) + "," + juce::String (end)
          + ") Nc=" + juce::String (nc) + " M=" + juce::String (m)
          + " lead=" + juce::String (result.recLeadSec, 2) + "s"
          + " hop=" + juce::String (hop, 4)
          + " maxLag=" + juce::String (maxLag) + " Wlag=" + juce::String (window)
          + (search.widened ? " (widened)" : "")
          + " bestLag=" + juce::String (search.bestLag)
          + " start=" + juce::String (result.genStartSec, 2) + "s end=" + juce::String (result.genEndSec, 2) + "s"
          + " len=" + juce::String (result.genEndSec - result.genStartSec, 2) + "s"
          + " conf=" + juce::String (result.confidence, 3));

    return result;
}

bool AudioAligner::trimToRegion (const juce::File& source, double startSec, double endSec,
                                 const juce::File& destination, double leadSec)
{
    const auto reader = CheckedAudioFile::open (source);
    if (reader == nullptr)
        return false;

    const auto sr = reader->sampleRate;
    const auto len = reader->lengthInSamples;
    const auto channels = juce::jmax ((int) reader->numChannels, 1);

    // s is clamped into the file, e only from above; for example sr 48000, start 1.5 s and end 3 s
    // give s 72000, e 144000 and n 72000.
    const auto s = juce::jlimit (0LL, len, std::llround (startSec * sr));
    const auto e = juce::jmin (std::llround (endSec * sr), len);
    const auto n = juce::jmax (e - s, 0LL);

    if (n < 1)
        return false;

    auto lead = std::llround (juce::jmax (leadSec, 0.0) * sr);
    if (lead < 1)
        lead = 0;

    if (! fitsInBuffer (lead + n))
        return false;

    // The cleared buffer makes the first lead samples silence; the read fills from there.
    juce::AudioBuffer<float> buffer (channels, (int) (lead + n));
    buffer.clear();
    reader->read (&buffer, (int) lead, (int) n, s, true, true);

    renderoutput::applyEdgeFades (buffer, (int) lead, sr);
    return renderoutput::writePcm16Wav (buffer, sr, destination);
}

bool AudioAligner::renderAdjusted (const juce::File& source, double startSec, double lengthSec,
                                   double shiftMs, double stretch, const juce::File& destination,
                                   double leadSec)
{
    const auto reader = CheckedAudioFile::open (source);
    if (reader == nullptr)
        return false;

    const auto sr = reader->sampleRate;
    const auto len = reader->lengthInSamples;
    const auto channels = juce::jmax ((int) reader->numChannels, 1);
    // The shift in milliseconds becomes seconds.
    const auto shift = shiftMs / 1000.0;

    // A positive shift drops the start of the region; a negative one becomes silence in front.
    const auto readFrom = shift >= 0.0 ? startSec + shift : startSec;
    const auto s = juce::jlimit (0LL, len, std::llround (juce::jmax (readFrom, 0.0) * sr));
    // The length is capped by what remains of the file after s.
    const auto n = juce::jmin (len - s, std::llround (lengthSec * sr));

    if (n < 1 || ! fitsInBuffer (n))
        return false;

    // For example lead 0.5 s and shift -250 ms at 48000 Hz give a pad of 36000 samples.
    const auto pad = juce::jmax (std::llround ((juce::jmax (leadSec, 0.0) + juce::jmax (-shift, 0.0)) * sr), 0LL);
    const auto factor = juce::jlimit (0.5, 2.0, stretch);
    juce::AudioBuffer<float> output;

    // A factor within 1e-6 of 1 is read straight in, without WSOLA.
    if (std::abs (factor - 1.0) < 1e-6)
    {
        if (! fitsInBuffer (pad + n))
            return false;

        output.setSize (channels, (int) (pad + n));
        output.clear();
        reader->read (&output, (int) pad, (int) n, s, true, true);
    }
    else
    {
        const WsolaStretch wsola (sr, factor);

        // capacity gives the room the stretched output may need; the check covers pad plus that
        // room.
        if (! fitsInBuffer (pad + wsola.capacity ((int) n)))
            return false;

        juce::AudioBuffer<float> input (channels, (int) n);
        input.clear();
        reader->read (&input, 0, (int) n, s, true, true);

        output.setSize (channels, (int) (pad + wsola.capacity ((int) n)));
        output.clear();
        // process writes from offset pad and returns how many samples it produced; the buffer is
        // then cut to pad + kept, keeping its content.
        const auto kept = wsola.process (input, (int) n, output, (int) pad);
        output.setSize (channels, (int) pad + kept, true, false, true);
    }

    // Both paths end the same way: edge fades, then a 16-bit write.
    renderoutput::applyEdgeFades (output, (int) pad, sr);
    return renderoutput::writePcm16Wav (output, sr, destination);
}
} // namespace ond
