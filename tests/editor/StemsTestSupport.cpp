/*
 * Helpers for the editor tests that need a signed-in processor or real generated versions. Sign-in
 * and generation block the calling thread: sign-in spins the message loop until the login callback
 * reports, and generation runs one stem job to its end. armServiceSwitch posts one JSON request to
 * the local service's admin route and returns at once. deliverVersions expects a processor that is
 * already signed in.
 */
#include "StemsTestSupport.h"

#include "TestEnvironment.h"
#include "account/AccountTestSupport.h"
#include "stems/StemJob.h"

#include <optional>

namespace ondtest
{
bool signInToLocalService (OndalureAudioProcessor& p, const LocalService& service)
{
    useAccountService (p, service.url());
    // Shared so the callback still has somewhere to write if it arrives after the wait gives up;
    // an empty optional means no answer yet, and value_or (false) below turns a time-out into a
    // failed sign-in.
    auto signedIn = std::make_shared<std::optional<bool>>();
    p.login (LocalService::demoEmail, LocalService::demoPassword, [signedIn] (bool ok, const juce::String&) { *signedIn = ok; });
    runMessageLoopUntil ([signedIn] { return signedIn->has_value(); }, 15000);
    settle (p);
    return signedIn->value_or (false);
}

bool armServiceSwitch (const LocalService& service, const juce::String& kind, const juce::String& name, int count, int value)
{
    // Built by hand, so with kind "generate", name "x" and the defaults it reads {"kind":
    // "generate", "switch": "x", "count": 1, "value": 0}.
    const auto json = R"({"kind": ")" + kind + R"(", "switch": ")" + name + R"(", "count": )" + juce::String (count)
                    + R"(, "value": )" + juce::String (value) + "}";
    int status = 0;
    const auto stream = juce::URL (service.url() + "/admin/switch").withPOSTData (json).createInputStream (
        juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
            .withExtraHeaders ("Content-Type: application/json")
            .withConnectionTimeoutMs (2000)
            .withStatusCode (&status));
    // True only when the connection opened within 2 s and the reply status is 200.
    return stream != nullptr && status == 200;
}

bool deliverVersions (OndalureAudioProcessor& p, ond::LiveSession& live)
{
    // An 8 s, 220 Hz sine at 44.1 kHz, written to a temporary wav and sent as the job's audio.
    const auto take = writeSineWav (juce::File::createTempFile (".wav"), 44100.0, 8.0, 220.0);
    ond::StemJobPlan plan;
    plan.kind = "generate";
    plan.submitPath = "/generate";
    plan.pollIntervalMs = 200;
    // 600 polls 200 ms apart give the job about two minutes before polling stops.
    plan.pollLimit = 600;
    ond::JobGuard guard;

    const auto outcome = ond::StemJob::run (p, guard, plan,
        [&take] (const juce::URL& url, const ond::AuthClient::Authorized& auth)
        {
            return ond::HttpForm { url }.withParameter ("job_token", auth.jobToken).withParameter ("style", "Funk")
                .withParameter ("instrument", "Bass").withParameter ("prompt", "")
                .withParameter ("pipeline", "v2").withFileToUpload ("audio", take, "audio/wav");
        },
        nullptr);
    // Removed before any early return, so the temporary take never outlives the call whatever the
    // outcome.
    take.deleteFile();

    const auto* clips = outcome.status.getProperty ("clips", {}).getArray();

    // Both versions are needed: fewer than two clips counts as a failed generation, and any clips
    // past the second are ignored.
    if (outcome.end != ond::StemJob::Outcome::End::done || clips == nullptr || clips->size() < 2)
        return false;

    live.generationClips = outcome.status.getProperty ("clips", {});

    for (int v = 0; v < 2; ++v)
    {
        const auto& clip = clips->getReference (v);
        live.generatedVersions.add (clip.getProperty ("clip", "").toString());
        live.genIds.add (clip.getProperty ("clip", "").toString());
        // A clip without a "version" keeps its index as the server version.
        live.serverVersionIndex[v] = (int) clip.getProperty ("version", v);
    }

    return true;
}
} // namespace ondtest
