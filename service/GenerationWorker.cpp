/*
 * Runs a generation job on its worker thread. It reads the take, either from a stored cover clip
 * or from the uploaded file, keeps a fresh take as a new cover clip, and optionally waits for a
 * captcha. It then analyses the take and arranges two versions, storing each as a clip with its
 * mix and tracks. After each version, publish rewrites the job's "clips" and "files" fields so a
 * poll sees the version at once, and a separate job is started for that version's stems. JobPacer
 * paces the progress, notices stops and cancels, and ends the job.
 */
#include "StemWorkers.h"

#include "JobPacer.h"
#include "audio/Arranger.h"
#include "audio/AudioFiles.h"

namespace ond::service::StemWorkers
{
namespace
{
constexpr double kLongestTake = 330.0; // the longest recording a tier allows, and some

/** What the status answer says about one version. */
struct VersionInfo
{
    int version = 0;
    std::string clipId, stemJobId, fileName;
    double regionStart = 0, regionEnd = 0, leadSilence = 0;
    bool fellBack = false;
};

// Both arrays are rebuilt from the whole list on each call, so publishing again after a version
// gains its stem job id replaces the earlier fields. stem_ready means a separation job exists, not
// that it has finished.
void publish (StemJob& job, const std::vector<VersionInfo>& versions)
{
    juce::Array<juce::var> clips, files;

    for (auto& v : versions)
    {
        auto clip = juce::var (new juce::DynamicObject());
        auto* c = clip.getDynamicObject();
        c->setProperty ("version", v.version);
        c->setProperty ("clip", juce::String (v.clipId));
        c->setProperty ("mix_ready", true);
        c->setProperty ("stem_ready", ! v.stemJobId.empty());
        c->setProperty ("stem_job_id", juce::String (v.stemJobId));
        c->setProperty ("regionStart", v.regionStart);
        c->setProperty ("regionEnd", v.regionEnd);
        c->setProperty ("leadSilence", v.leadSilence);
        c->setProperty ("fellBack", v.fellBack);
        clips.add (clip);

        auto file = juce::var (new juce::DynamicObject());
        file.getDynamicObject()->setProperty ("version", v.version);
        file.getDynamicObject()->setProperty ("clip", juce::String (v.clipId));
        file.getDynamicObject()->setProperty ("name", juce::String (v.fileName));
        files.add (file);
    }

    job.setField ("clips", clips);
    job.setField ("files", files);
}

/** Arranges a version and stores it as a clip: its mix and every track at full length. */
bool storeVersion (ServiceContext& ctx, const juce::AudioBuffer<float>& take, double sampleRate,
                   const TakeAnalysis& analysis, int v, const std::string& instrument, Arranger::Version& version,
                   std::string& clipId, juce::File& mixFile)
{
    juce::File folder;
    clipId = ctx.clips.create (folder);
    const auto tracks = folder.getChildFile ("tracks");
    tracks.createDirectory();

    // Arranger hands each track to the callback, which writes it as tracks/<name>.wav at the
    // take's rate.
    const auto stored = Arranger::arrange (take, sampleRate, analysis, v, instrument, version,
                                           [&] (const std::string& name, const juce::AudioBuffer<float>& audio)
                                           { return AudioFiles::writeWav (tracks.getChildFile (name + ".wav"), audio, sampleRate); });

    mixFile = folder.getChildFile ("mix.wav");
    // The mix is written only when arrange reported success, and both must succeed.
    return stored && AudioFiles::writeWav (mixFile, version.mix, sampleRate);
}
} // namespace

void generate (ServiceContext& ctx, std::shared_ptr<StemJob> job, GenerationRequest request)
{
    // Constructing the pacer reads the kind's test switches and sets the job running.
    JobPacer pacer (ctx, job);

    try
    {
        const bool captcha = ctx.switches.take (job->kind, "captcha");
        juce::AudioBuffer<float> take;
        double sampleRate = 0.0;
        std::string error;

        if (! pacer.advance (0.1, 2))
            return;

        juce::File coverFolder;
        // A cover generation replaces request.takeFile with the take stored in that clip.
        if (! request.coverClipId.empty())
        {
            if (! ctx.clips.find (request.coverClipId, coverFolder))
                return pacer.fail ("unknown cover clip");
            request.takeFile = coverFolder.getChildFile ("take.wav");
        }

        if (! AudioFiles::read (request.takeFile, kLongestTake, take, sampleRate, error))
            return pacer.fail (error);

        // Only a fresh upload is stored. Its clip id goes out as cover_clip_id so a later request
        // can name it.
        if (request.coverClipId.empty())
        {
            // Keep the take so that a later generation of the same take can start from it.
            const auto coverId = ctx.clips.create (coverFolder);
            if (! AudioFiles::writeWav (coverFolder.getChildFile ("take.wav"), take, sampleRate))
                return pacer.fail ("could not store the take");
            job->setField ("cover_clip_id", juce::String (coverId));
        }

        if (! pacer.advance (0.2, 3))
            return;

        if (captcha && ! job->waitForCaptcha ([&pacer] { return pacer.stopping(); }))
            return;

        // A simulated failure comes after the take is stored and ends through pacer.fail like a
        // real one.
        if (pacer.mustFail())
            return pacer.fail ("simulated failure");

        const auto analysis = TakeAnalysis::analyse (take, sampleRate);
        std::vector<VersionInfo> versions;

        // Two versions, v = 0 and v = 1, are arranged from the same take and analysis.
        for (int v = 0; v < 2; ++v)
        {
            Arranger::Version version;
            VersionInfo info;
            juce::File mixFile;
            if (! storeVersion (ctx, take, sampleRate, analysis, v, request.instrument, version, info.clipId, mixFile))
                return pacer.fail ("could not store the version");

            info.version = v;
            info.fileName = "version_" + std::to_string (v) + ".wav";
            // Arranger gives region bounds in samples, and they become seconds here: 441000
            // samples at 44100 Hz is 10.0 s.
            info.regionStart = (double) version.regionStart / sampleRate;
            info.regionEnd = (double) version.regionEnd / sampleRate;
            info.leadSilence = version.leadSilence;
            info.fellBack = version.fellBack;

            job->addFile (info.fileName, mixFile);
            versions.push_back (info);
            publish (*job, versions);

            // Progress reaches 0.55 after the first version and 0.85 after the second, each in
            // three pauses.
            if (! pacer.advance (v == 0 ? 0.55 : 0.85, 3))
                return;

            // The version's separation runs as a job of its own, polled by its id. It is paid
            // under the generation's token: its stems are the generation's work.
            auto separation = ctx.jobs.create ("separate", job->ticketId, false);
            // The separation is created with endsTicket false, so its own pacer neither charges
            // nor refunds; the ticket stays with this generation's finish or fail.
            versions.back().stemJobId = separation->id;
            // The clip id and region are captured by value because info and version end with this
            // iteration. The thread keeps a reference to ctx.
            ctx.jobs.run ([&ctx, separation, clip = info.clipId, from = version.regionStart, to = version.regionEnd]
                          { separate (ctx, separation, clip, from, to); });
            publish (*job, versions);
        }

        // A stop during the last pauses returns without finishing.
        if (pacer.advance (0.95, 2))
            pacer.finish();
    }
    catch (const std::exception& e)
    {
        // Any exception ends the job through fail, which also refunds a ticket this job ends.
        pacer.fail (std::string ("internal error: ") + e.what());
    }
}
} // namespace ond::service::StemWorkers
