#include "Arranger.h"

#include "DrumSynth.h"
#include "ToneSynth.h"

#include <cmath>

namespace ond::service
{
namespace
{
using ToneSynth::Timbre;

constexpr float kTakeGain = 0.8f;
constexpr float kHeadroomPeak = 0.89f;

/** Which accompaniment track the player's instrument pick brings forward. */
std::string featuredTrack (const std::string& instrument)
{
    const auto lower = juce::String (instrument).toLowerCase();
    if (lower.contains ("gtr") || lower.contains ("guitar")) return "guitar";
    if (lower.contains ("piano")) return "keys";
    if (lower.contains ("strings")) return "strings";
    if (lower.contains ("bass")) return "bass";
    if (lower.contains ("drums")) return "drums";
    if (lower.contains ("synth")) return "synth";
    return "keys";
}

/** Everything one track needs to play its part of the arrangement. */
struct Part
{
    std::string name;
    juce::AudioBuffer<float>& out;
    double sampleRate;
    double beat;     // seconds
    int version;
    float gain;

    int64_t at (double seconds) const { return (int64_t) std::llround (seconds * sampleRate); }
};

void playDrums (const Part& p, double t, int b, bool intro)
{
    using DrumSynth::Hit;
    const auto g = p.gain * 2.0f;

    // Version 0 a back-beat, version 1 four on the floor with off-beat hats.
    if (p.version == 0)
    {
        if (b % 2 == 0) DrumSynth::addHit (p.out, p.sampleRate, p.at (t), Hit::kick, g);
        if (b % 2 == 1 && ! intro) DrumSynth::addHit (p.out, p.sampleRate, p.at (t), Hit::snare, g * 0.7f);
        DrumSynth::addHit (p.out, p.sampleRate, p.at (t), Hit::hat, g * 0.4f);
        DrumSynth::addHit (p.out, p.sampleRate, p.at (t + p.beat / 2), Hit::hat, g * 0.3f);
    }
    else
    {
        DrumSynth::addHit (p.out, p.sampleRate, p.at (t), Hit::kick, g);
        if (b % 2 == 1) DrumSynth::addHit (p.out, p.sampleRate, p.at (t), Hit::snare, g * 0.6f);
        DrumSynth::addHit (p.out, p.sampleRate, p.at (t + p.beat / 2), Hit::hat, g * 0.45f);
    }
}

/** Plays this track's part of one bar starting at `barStart` seconds over `chord`. */
void playBar (const Part& p, double barStart, TakeAnalysis::Chord chord, bool intro)
{
    const auto root = 48 + chord.root; // C3 … B3
    const int triad[3] = { root, root + (chord.minor ? 3 : 4), root + 7 };
    const auto beat = p.beat;
    const auto sr = p.sampleRate;

    if (p.name == "strings")
    {
        for (auto n : triad)
            ToneSynth::addNote (p.out, sr, p.at (barStart), p.at (4 * beat), n, p.gain / 2, Timbre::pad, 0.0f);
        return;
    }

    for (int b = 0; b < 4; ++b)
    {
        const auto t = barStart + b * beat;

        if (p.name == "drums")
            playDrums (p, t, b, intro);
        else if (p.name == "bass") // the root on every beat; version 1 alternates with the fifth
            ToneSynth::addNote (p.out, sr, p.at (t), p.at (beat * 0.9), root - 12 + (p.version == 1 && b % 2 == 1 ? 7 : 0),
                                p.gain, Timbre::bass);
        else if (p.name == "keys" && p.version == 0) // block chords on beats 1 and 3
        {
            if (b % 2 == 0)
                for (auto n : triad)
                    ToneSynth::addNote (p.out, sr, p.at (t), p.at (beat * 1.9), n + 12, p.gain / 2, Timbre::piano, -0.3f);
        }
        else if (p.name == "keys") // an arpeggio in eighths
        {
            for (int e = 0; e < 2; ++e)
                ToneSynth::addNote (p.out, sr, p.at (t + e * beat / 2), p.at (beat / 2), triad[(b * 2 + e) % 3] + 12, p.gain,
                                    Timbre::piano, -0.3f);
        }
        else if (p.name == "guitar") // a plucked arpeggio across the chord
            ToneSynth::addNote (p.out, sr, p.at (t), p.at (beat), triad[(b + p.version) % 3] + 12, p.gain, Timbre::pluck, 0.4f);
        else if (p.name == "synth") // a lead on the off-beats, an octave up
            ToneSynth::addNote (p.out, sr, p.at (t + beat / 2), p.at (beat / 2), triad[(b + 1) % 3] + 24, p.gain * 0.6f,
                                Timbre::lead, 0.2f);
    }
}

struct Layout
{
    int introBars;
    double bar;
    int64_t musicStart, musicLength;
};

/** Renders one whole track of the version into `out` (cleared first). */
void renderTrack (const std::string& name, juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& take,
                  double sampleRate, const TakeAnalysis& analysis, int version, const std::string& featured,
                  const Layout& layout, const Arranger::Version& v)
{
    out.clear();

    if (name == "other")
    {
        // The take itself (both channels from a mono take).
        for (int ch = 0; ch < 2; ++ch)
            out.addFrom (ch, (int) v.regionStart, take, juce::jmin (ch, take.getNumChannels() - 1), (int) layout.musicStart,
                         (int) layout.musicLength, kTakeGain);
        return;
    }

    const Part part { name, out, sampleRate, analysis.beatSeconds(), version, name == featured ? 0.35f : 0.14f };
    const auto firstChord = analysis.bars.empty() ? TakeAnalysis::Chord() : analysis.bars.front();
    const auto intro = layout.introBars * layout.bar;

    for (int b = 0; b < layout.introBars; ++b)
        playBar (part, b * layout.bar, firstChord, true);

    const auto musicSeconds = (double) layout.musicLength / sampleRate;
    for (int b = 0; b * layout.bar < musicSeconds; ++b)
    {
        const auto chord = analysis.bars.empty() ? firstChord
                                                 : analysis.bars[(size_t) juce::jmin<int> (b, (int) analysis.bars.size() - 1)];
        playBar (part, intro + b * layout.bar, chord, false);
    }

    // Ending: one held chord on the first harmony after the take.
    if (name == "strings" || name == "keys")
        for (auto n : { 48 + firstChord.root, 52 + firstChord.root - (firstChord.minor ? 1 : 0), 55 + firstChord.root })
            ToneSynth::addNote (out, sampleRate, v.regionEnd, part.at (layout.bar), n, 0.08f,
                                name == "keys" ? Timbre::piano : Timbre::pad);
}
} // namespace

const std::vector<std::string>& Arranger::trackNames()
{
    static const std::vector<std::string> names { "drums", "bass", "keys", "guitar", "strings", "synth", "other" };
    return names;
}

bool Arranger::arrange (const juce::AudioBuffer<float>& take, double sampleRate, const TakeAnalysis& analysis,
                        int version, const std::string& instrument, Version& result, const TrackSink& sink)
{
    // The take's music runs from its first sound to its end (all of it when nothing is audible).
    result.fellBack = analysis.silent;
    result.leadSilence = analysis.silent ? 0.0 : analysis.leadSilence;

    Layout layout;
    layout.introBars = version == 0 ? 2 : 4;
    layout.bar = analysis.barSeconds();
    layout.musicStart = (int64_t) std::llround (result.leadSilence * sampleRate);
    layout.musicLength = juce::jmax<int64_t> (1, take.getNumSamples() - layout.musicStart);

    result.regionStart = (int64_t) std::llround (layout.introBars * layout.bar * sampleRate);
    result.regionEnd = result.regionStart + layout.musicLength;
    const auto total = (int) (result.regionEnd + (int64_t) std::llround (layout.bar * sampleRate));

    const auto featured = featuredTrack (instrument);
    juce::AudioBuffer<float> track (2, total);
    result.mix.setSize (2, total);
    result.mix.clear();

    // First pass: the mix, to find the one gain that leaves headroom for all.
    for (auto& name : trackNames())
    {
        renderTrack (name, track, take, sampleRate, analysis, version, featured, layout, result);
        for (int ch = 0; ch < 2; ++ch)
            result.mix.addFrom (ch, 0, track, ch, 0, total);
    }

    const auto peak = result.mix.getMagnitude (0, total);
    const auto gain = peak > kHeadroomPeak ? kHeadroomPeak / peak : 1.0f;
    result.mix.applyGain (gain);

    // Second pass: each track again, at the same gain, handed out one by one.
    for (auto& name : trackNames())
    {
        renderTrack (name, track, take, sampleRate, analysis, version, featured, layout, result);
        track.applyGain (gain);
        if (! sink (name, track))
            return false;
    }

    return true;
}
} // namespace ond::service
