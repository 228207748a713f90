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

struct Grid
{
    double sampleRate;
    double beat; // seconds

    int64_t at (double seconds) const { return (int64_t) std::llround (seconds * sampleRate); }
};

/** Plays one bar of the accompaniment starting at `barStart` seconds over `chord`. */
void playBar (std::vector<Arranger::Track>& tracks, const Grid& grid, double barStart, TakeAnalysis::Chord chord,
              int version, const std::string& featured, bool intro)
{
    auto gainOf = [&] (const std::string& name) { return name == featured ? 0.35f : 0.14f; };
    auto track = [&] (const char* name) -> juce::AudioBuffer<float>& {
        for (auto& t : tracks)
            if (t.name == name)
                return t.audio;
        jassertfalse;
        return tracks.front().audio;
    };

    const auto root = 48 + chord.root;                 // C3 … B3
    const int triad[3] = { root, root + (chord.minor ? 3 : 4), root + 7 };
    const auto beat = grid.beat;
    const auto sr = grid.sampleRate;

    for (int b = 0; b < 4; ++b)
    {
        const auto t = barStart + b * beat;

        // Drums: version 0 a back-beat, version 1 four on the floor with off-beat hats.
        auto& drums = track ("drums");
        const auto dg = gainOf ("drums") * 2.0f;
        if (version == 0)
        {
            if (b % 2 == 0) DrumSynth::addHit (drums, sr, grid.at (t), DrumSynth::Hit::kick, dg);
            if (b % 2 == 1 && ! intro) DrumSynth::addHit (drums, sr, grid.at (t), DrumSynth::Hit::snare, dg * 0.7f);
            DrumSynth::addHit (drums, sr, grid.at (t), DrumSynth::Hit::hat, dg * 0.4f);
            DrumSynth::addHit (drums, sr, grid.at (t + beat / 2), DrumSynth::Hit::hat, dg * 0.3f);
        }
        else
        {
            DrumSynth::addHit (drums, sr, grid.at (t), DrumSynth::Hit::kick, dg);
            if (b % 2 == 1) DrumSynth::addHit (drums, sr, grid.at (t), DrumSynth::Hit::snare, dg * 0.6f);
            DrumSynth::addHit (drums, sr, grid.at (t + beat / 2), DrumSynth::Hit::hat, dg * 0.45f);
        }

        // Bass: the root on every beat (version 1 alternates with the fifth).
        const auto bassNote = root - 12 + (version == 1 && b % 2 == 1 ? 7 : 0);
        ToneSynth::addNote (track ("bass"), sr, grid.at (t), grid.at (beat * 0.9), bassNote, gainOf ("bass"), Timbre::bass);

        // Keys: block chords on beats 1 and 3 (version 0) or an arpeggio in eighths (version 1).
        if (version == 0)
        {
            if (b % 2 == 0)
                for (auto n : triad)
                    ToneSynth::addNote (track ("keys"), sr, grid.at (t), grid.at (beat * 1.9), n + 12, gainOf ("keys") / 2, Timbre::piano, -0.3f);
        }
        else
        {
            for (int e = 0; e < 2; ++e)
                ToneSynth::addNote (track ("keys"), sr, grid.at (t + e * beat / 2), grid.at (beat / 2), triad[(b * 2 + e) % 3] + 12,
                                    gainOf ("keys"), Timbre::piano, -0.3f);
        }

        // Guitar: a plucked arpeggio across the chord.
        ToneSynth::addNote (track ("guitar"), sr, grid.at (t), grid.at (beat), triad[(b + version) % 3] + 12, gainOf ("guitar"),
                            Timbre::pluck, 0.4f);

        // Synth: a lead on the off-beats, an octave up.
        ToneSynth::addNote (track ("synth"), sr, grid.at (t + beat / 2), grid.at (beat / 2), triad[(b + 1) % 3] + 24,
                            gainOf ("synth") * 0.6f, Timbre::lead, 0.2f);
    }

    // Strings: the whole bar held.
    for (auto n : triad)
        ToneSynth::addNote (track ("strings"), sr, grid.at (barStart), grid.at (4 * beat), n, gainOf ("strings") / 2, Timbre::pad, 0.0f);
}
} // namespace

Arranger::Version Arranger::arrange (const juce::AudioBuffer<float>& take, double sampleRate, const TakeAnalysis& analysis,
                                     int version, const std::string& instrument)
{
    Version result;
    const Grid grid { sampleRate, analysis.beatSeconds() };
    const auto bar = analysis.barSeconds();
    const auto introBars = version == 0 ? 2 : 4;
    const auto intro = introBars * bar;

    // The take's music: from its first sound to its end (all of it when nothing is audible).
    result.fellBack = analysis.silent;
    result.leadSilence = analysis.silent ? 0.0 : analysis.leadSilence;
    const auto musicStart = grid.at (result.leadSilence);
    const auto musicLength = juce::jmax<int64_t> (1, take.getNumSamples() - musicStart);

    result.regionStart = grid.at (intro);
    result.regionEnd = result.regionStart + musicLength;
    const auto total = result.regionEnd + grid.at (bar);

    for (auto* name : { "drums", "bass", "keys", "guitar", "strings", "synth", "other" })
    {
        Track t { name, juce::AudioBuffer<float> (2, (int) total) };
        t.audio.clear();
        result.tracks.push_back (std::move (t));
    }

    // "other" carries the take itself (both channels from a mono take).
    auto& other = result.tracks.back().audio;
    for (int ch = 0; ch < 2; ++ch)
        other.addFrom (ch, (int) result.regionStart, take, juce::jmin (ch, take.getNumChannels() - 1), (int) musicStart,
                       (int) musicLength, kTakeGain);

    const auto featured = featuredTrack (instrument);
    const auto firstChord = analysis.bars.empty() ? TakeAnalysis::Chord() : analysis.bars.front();

    for (int b = 0; b < introBars; ++b)
        playBar (result.tracks, grid, b * bar, firstChord, version, featured, true);

    const auto musicSeconds = (double) musicLength / sampleRate;
    for (int b = 0; b * bar < musicSeconds; ++b)
    {
        const auto chord = analysis.bars.empty() ? firstChord : analysis.bars[(size_t) juce::jmin<int> (b, (int) analysis.bars.size() - 1)];
        playBar (result.tracks, grid, intro + b * bar, chord, version, featured, false);
    }

    // Ending: one held chord on the first harmony after the take.
    for (auto& t : result.tracks)
        if (t.name == "strings" || t.name == "keys")
            for (auto n : { 48 + firstChord.root, 52 + firstChord.root - (firstChord.minor ? 1 : 0), 55 + firstChord.root })
                ToneSynth::addNote (t.audio, sampleRate, result.regionEnd, grid.at (bar), n, 0.08f,
                                    t.name == "keys" ? Timbre::piano : Timbre::pad);

    // The mix is the exact sum of the tracks.
    result.mix.setSize (2, (int) total);
    result.mix.clear();
    for (auto& t : result.tracks)
        for (int ch = 0; ch < 2; ++ch)
            result.mix.addFrom (ch, 0, t.audio, ch, 0, (int) total);

    // One gain for every track keeps the mix their exact sum while leaving headroom.
    const auto peak = result.mix.getMagnitude (0, (int) total);
    if (peak > 0.89f)
    {
        const auto gain = 0.89f / peak;
        result.mix.applyGain (gain);
        for (auto& t : result.tracks)
            t.audio.applyGain (gain);
    }

    return result;
}
} // namespace ond::service
