/*
 * Runs each stem job's work on a job thread. Every worker builds a JobPacer for its job, advances
 * progress in paced steps, honours a simulated failure, does its audio or catalogue work, records
 * status fields and downloadable files on the StemJob, and finishes. Each body runs inside
 * guarded, so a thrown std::exception becomes a failed job instead of leaving the thread, and a
 * false from advance stops the worker without further changes.
 */
#include "StemWorkers.h"

#include "JobPacer.h"
#include "audio/AudioFiles.h"
#include "audio/VocalDetector.h"
#include "audio/VocalRemover.h"

namespace ond::service::StemWorkers
{
namespace
{
// Caps passed to AudioFiles::read: probes read up to kLongestProbe, takes up to kLongestTake, and
// separate's tracks up to twice kLongestTake.
constexpr double kLongestProbe = 120.0, kLongestTake = 330.0;

// Builds the "files" field: each name becomes an object {"name": name}, in the given order.
juce::var fileList (const std::vector<std::string>& names)
{
    juce::Array<juce::var> files;
    for (auto& name : names)
    {
        auto entry = juce::var (new juce::DynamicObject());
        entry.getDynamicObject()->setProperty ("name", juce::String (name));
        files.add (entry);
    }
    return files;
}

/** Runs `body` and turns an exception into a failed job. */
template <typename Body>
void guarded (JobPacer& pacer, Body&& body)
{
    // Only std::exception is caught; anything else leaves the worker.
    try
    {
        body();
    }
    catch (const std::exception& e)
    {
        pacer.fail (std::string ("internal error: ") + e.what());
    }
}

/** Copies a version track into the job folder and offers it for download as `name`. */
bool offerTrack (StemJob& job, const juce::File& track, const std::string& name)
{
    const auto target = job.folder.getChildFile (name);
    // The job offers a copy in its own folder, not the catalogue file itself.
    if (! track.existsAsFile() || ! track.copyFileTo (target))
        return false;

    job.addFile (name, target);
    return true;
}

bool namesMatch (const juce::String& a, const juce::String& b)
{
    // Case-insensitive equality or containment either way: "Vocals" matches "Lead vocals", and
    // "bass" matches "BASS".
    return a.equalsIgnoreCase (b) || a.containsIgnoreCase (b) || b.containsIgnoreCase (a);
}
} // namespace

void vocalCheck (ServiceContext& ctx, std::shared_ptr<StemJob> job, juce::File upload)
{
    JobPacer pacer (ctx, job);
    guarded (pacer, [&]
    {
        juce::AudioBuffer<float> audio;
        double sampleRate = 0.0;
        std::string error;

        if (! pacer.advance (0.5, 3))
            return;
        if (pacer.mustFail())
            return pacer.fail ("simulated failure");
        if (! AudioFiles::read (upload, kLongestProbe, audio, sampleRate, error))
            return pacer.fail (error);

        std::string verdict = VocalDetector::analyse (audio, sampleRate).verdict;
        // The verdict goes by address to the test switch for this job kind, so an armed switch can
        // set it before it is published.
        ctx.switches.take (job->kind, "verdict", &verdict);

        job->setField ("verdict", juce::String (verdict));
        // Only a VOCAL_ONLY verdict carries a message; every other verdict sends an empty one.
        job->setField ("message", verdict == "VOCAL_ONLY" ? "This take sounds like voice only. Record a take that has "
                                                            "instruments in it."
                                                          : "");
        if (pacer.advance (0.9, 2))
            pacer.finish();
    });
}

void devocal (ServiceContext& ctx, std::shared_ptr<StemJob> job, juce::File upload)
{
    JobPacer pacer (ctx, job);
    guarded (pacer, [&]
    {
        juce::AudioBuffer<float> audio;
        double sampleRate = 0.0;
        std::string error;

        if (! pacer.advance (0.3, 3))
            return;
        if (pacer.mustFail())
            return pacer.fail ("simulated failure");
        if (! AudioFiles::read (upload, kLongestTake, audio, sampleRate, error))
            return pacer.fail (error);

        VocalRemover::process (audio, sampleRate);
        // The name is fixed because /generate looks up "devocal.wav" on a finished vocal_strip
        // job.
        const auto out = job->folder.getChildFile ("devocal.wav");
        if (! AudioFiles::writeWav (out, audio, sampleRate))
            return pacer.fail ("could not write the result");

        job->addFile ("devocal.wav", out);
        job->setField ("files", fileList ({ "devocal.wav" }));
        if (pacer.advance (0.9, 3))
            pacer.finish();
    });
}

void separate (ServiceContext& ctx, std::shared_ptr<StemJob> job, std::string versionClipId, int64_t regionStart,
               int64_t regionEnd)
{
    JobPacer pacer (ctx, job);
    guarded (pacer, [&]
    {
        if (! pacer.advance (0.4, 4))
            return;
        if (pacer.mustFail())
            return pacer.fail ("simulated failure");

        juce::File clipFolder;
        if (! ctx.clips.find (versionClipId, clipFolder))
            return pacer.fail ("the version is gone");

        // Each stem is the version's track over the take's region, so that it starts where the
        // take's music starts and the stems add up to the version there.
        auto tracks = clipFolder.getChildFile ("tracks").findChildFiles (juce::File::findFiles, false, "*.wav");
        // Sorted so that the stems are written and listed in a stable order.
        tracks.sort();

        juce::Array<juce::var> ready;
        for (const auto& track : tracks)
        {
            juce::AudioBuffer<float> audio;
            double sampleRate = 0.0;
            std::string error;

            if (! AudioFiles::read (track, kLongestTake * 2, audio, sampleRate, error))
                return pacer.fail (error);

            const auto name = track.getFileNameWithoutExtension().toStdString();
            const auto out = job->folder.getChildFile (name + ".wav");
            // Each stem runs from regionStart for regionEnd - regionStart. A read or write failure
            // stops the job, and the stems written so far stay offered.
            if (! AudioFiles::writeWav (out, AudioFiles::slice (audio, regionStart, regionEnd - regionStart), sampleRate))
                return pacer.fail ("could not write the stems");

            // Offered under the track name without its extension: tracks/bass.wav is downloaded as
            // "bass" from the file bass.wav.
            job->addFile (name, out);
            ready.add (juce::String (name));
        }

        job->setField ("stems_ready", ready);
        if (pacer.advance (0.9, 2))
            pacer.finish();
    });
}

void sunoStem (ServiceContext& ctx, std::shared_ptr<StemJob> job, std::string clipId, std::string want,
               std::string candidates)
{
    JobPacer pacer (ctx, job);
    guarded (pacer, [&]
    {
        if (! pacer.advance (0.5, 5))
            return;
        if (pacer.mustFail())
            return pacer.fail ("simulated failure");

        const auto stems = ctx.clips.stemsOf (clipId);
        // want is tried first, then each comma-separated candidate, trimmed and with empties
        // dropped: want "Vocals" with candidates "voice, ,lead" gives Vocals, voice, lead.
        juce::StringArray wanted { juce::String (want) };
        wanted.addTokens (juce::String (candidates), ",", {});
        wanted.trim();
        wanted.removeEmptyStrings();

        std::string chosen;
        // The first candidate that matches any stem wins, and within that candidate the first stem
        // in stemsOf order; the chosen.empty() check keeps later matches from replacing it.
        for (auto& candidate : wanted)
            for (auto& [id, name] : stems)
                if (chosen.empty() && namesMatch (candidate, name))
                    chosen = name;

        if (chosen.empty())
            return pacer.fail ("no stem of this clip matches " + want);

        const auto fileName = chosen + ".wav";
        if (! offerTrack (*job, ctx.clips.trackFile (clipId, chosen), fileName))
            return pacer.fail ("the stem file is missing");

        // The answer lists every stem of the clip with its id and name, not just the chosen one.
        juce::Array<juce::var> stemList;
        for (auto& [id, name] : stems)
        {
            auto entry = juce::var (new juce::DynamicObject());
            entry.getDynamicObject()->setProperty ("id", juce::String (id));
            entry.getDynamicObject()->setProperty ("name", juce::String (name));
            stemList.add (entry);
        }

        job->setField ("files", fileList ({ fileName }));
        job->setField ("source", juce::String (clipId));
        job->setField ("stems", stemList);
        if (pacer.advance (0.95, 3))
            pacer.finish();
    });
}

void reuseStem (ServiceContext& ctx, std::shared_ptr<StemJob> job, std::string clipId, std::string serviceName)
{
    JobPacer pacer (ctx, job);
    guarded (pacer, [&]
    {
        if (! pacer.advance (0.5, 2))
            return;
        if (pacer.mustFail())
            return pacer.fail ("simulated failure");

        const auto fileName = serviceName + ".wav";
        // serviceName comes from findStem in the route, so it names a track of that clip.
        if (! offerTrack (*job, ctx.clips.trackFile (clipId, serviceName), fileName))
            return pacer.fail ("the stem file is missing");

        job->setField ("files", fileList ({ fileName }));
        if (pacer.advance (0.95, 2))
            pacer.finish();
    });
}
} // namespace ond::service::StemWorkers
