// The project the road of a take saved, in Ardour: a session with the plug-in on a stereo track
// and the road's project as its state, at the stem's rate and at another. Ardour reopens it on
// another machine with the plug-in live and its takes back, saves the state the plug-in gives,
// and exports the session (on yet another machine): the adjusted stem sits at the take's place.

#include "ArdourStudio.h"
#include "ExportChecks.h"
#include "RoadProject.h"

#include <cmath>
#include <iostream>

using namespace ardourtest;

namespace
{
const PluginFormat vst3 { "VST3", "vst3", "Ondalure" };
const PluginFormat lv2 { "LV2", "lv2", ONDALURE_LV2_URI };

struct Case
{
    PluginFormat format;
    double rate;
};

void PrintTo (const Case& c, std::ostream* out) { *out << c.format.name << " at " << c.rate << " Hz"; }

std::string caseName (const ::testing::TestParamInfo<Case>& info)
{
    return std::string (info.param.format.name) + "At" + std::to_string ((int) info.param.rate);
}

/** The state the session holds for the plug-in's insert. */
std::optional<juce::MemoryBlock> heldState (const SessionFile& session, const PluginFormat& format)
{
    return format.isVst3() ? session.vst3Component() : session.lv2State();
}

/** Every file the road's state embeds (its takes and stems) is in `held`, byte for byte, and
    each part keeps its take.
*/
::testing::AssertionResult keepsTheTakes (const ondtest::StateBlob& road, const juce::MemoryBlock& held)
{
    bool ok = false;
    const auto blob = ondtest::StateBlob::parse (held, ok);

    if (! ok)
        return ::testing::AssertionFailure() << "the state Ardour holds is no plug-in state";

    for (auto& entry : road.entries)
        if (auto* kept = blob.find (entry.path); kept == nullptr || kept->data != entry.data)
            return ::testing::AssertionFailure() << entry.path << (kept == nullptr ? " is missing" : " differs");

    const auto parts = [] (const juce::String& xml)
    {
        juce::StringArray takes;
        if (auto state = juce::XmlDocument::parse (xml))
            if (auto* list = state->getChildByName ("Parts"))
                for (auto* part : list->getChildIterator())
                    takes.add (part->getStringAttribute ("recordingFile") + " at " + part->getStringAttribute ("recStartSec"));
        return takes;
    };

    if (parts (blob.xml) != parts (road.xml) || parts (road.xml).isEmpty())
        return ::testing::AssertionFailure() << "the parts' takes were [" << parts (road.xml).joinIntoString (", ")
                                             << "] and are [" << parts (blob.xml).joinIntoString (", ") << "]";

    return ::testing::AssertionSuccess();
}

/** The stem made again at `rate` with sox's best resampler (linear phase, delay compensated). */
juce::AudioBuffer<float> carefullyResampled (const RoadProject& road, double rate, const juce::File& folder)
{
    const auto out = folder.getChildFile ("reference.wav");
    const auto run = runTool ({ "sox", road.stemFile.getFullPathName(), "-e", "floating-point", "-b", "32",
                                out.getFullPathName(), "rate", "-v", "-L", juce::String ((int) rate) },
                              60);
    EXPECT_EQ (run.exitCode, 0) << "sox " << run.describe();

    double outRate = 0.0;
    auto audio = readAudio (out, outRate);
    EXPECT_EQ (outRate, rate);
    return audio;
}
} // namespace

class ArdourRoad : public ::testing::TestWithParam<Case>
{
};

TEST_P (ArdourRoad, ReopensWithItsTakesAndExportsTheAdjustedStemAtTheTakesPlace)
{
    const auto tools = ArdourTools::find();
    if (! tools)
        GTEST_SKIP() << "Ardour is not installed (Debian's \"ardour\" package; scripts/install-deps.sh installs it)";

    RoadProject road;
    ASSERT_TRUE (RoadProject::read (road));

    const auto [format, rate] = GetParam();
    ArdourStudio studio (*tools, format);
    ASSERT_TRUE (studio.create (rate));

    // The road's project as the insert's state; the session from its start to a second after the stem.
    const auto ideal = road.recStartSec * rate;
    const auto stemLength = (juce::int64) std::ceil (road.stem.getNumSamples() * rate / road.stemRate);
    const auto end = (juce::int64) ideal + stemLength + (juce::int64) rate;
    {
        auto session = studio.session();
        ASSERT_TRUE (session.load());
        ASSERT_EQ (session.sampleRate(), rate);
        ASSERT_TRUE (format.isVst3() ? session.setVst3Component (road.state) : session.setLv2State (road.state));
        ASSERT_TRUE (session.setRange (end));
        ASSERT_TRUE (session.save());
    }

    // Reopened: the plug-in is a live insert, and the state Ardour then saves holds the takes.
    juce::StringArray inserts;
    ASSERT_TRUE (studio.reopenAndSave (inserts));
    EXPECT_EQ (inserts, juce::StringArray ("insert Ondalure on Take, active true"));
    {
        auto session = studio.session();
        ASSERT_TRUE (session.load());
        const auto held = heldState (session, format);
        ASSERT_TRUE (held.has_value()) << "the saved session holds no state for the plug-in";
        EXPECT_TRUE (keepsTheTakes (road.blob, *held));

        const auto heldIn = format.isVst3() ? session.file() : session.lv2StateFile();
        std::cout << "[ Ardour ] " << format.name << " at " << rate << " Hz: Ardour holds a plug-in state of " << held->getSize()
                  << " bytes (the road's: " << road.state.getSize() << "), in " << heldIn.getFileName() << " of "
                  << heldIn.getSize() << " bytes" << std::endl;
    }

    // Exported from the session as Ardour saved it.
    const auto wav = studio.home.root.getChildFile ("export.wav");
    ASSERT_TRUE (studio.exportTo (wav));
    double exportRate = 0.0;
    const auto exported = readAudio (wav, exportRate);
    ASSERT_EQ (exportRate, rate);
    ASSERT_EQ (exported.getNumSamples(), end);

    if (rate == road.stemRate)
    {
        EXPECT_TRUE (holdsExactly (exported, road.stem, std::llround (ideal)));
        return;
    }

    // At another rate the plug-in resamples the stem: it must lie where a careful resampling
    // of it put at the take's start lies, within a tenth of a sample.
    const auto reference = carefullyResampled (road, rate, studio.home.root);
    ASSERT_GT (reference.getNumSamples(), 0);
    const auto position = positionOf (exported, reference, (juce::int64) ideal);
    const auto sounds = soundingRange (exported), shouldSound = soundingRange (reference) + (juce::int64) ideal;
    std::cout << "[ Ardour ] " << format.name << " at " << rate << " Hz: the stem lies at sample " << position
              << ", the take starts at " << ideal << " (" << position - ideal << " samples off); the export sounds in ["
              << sounds.getStart() << ", " << sounds.getEnd() << "), the resampled stem put there in ["
              << shouldSound.getStart() << ", " << shouldSound.getEnd() << ")" << std::endl;
    EXPECT_NEAR (position, ideal, 0.1);
    EXPECT_TRUE (silentOutside (exported, (juce::int64) ideal, (juce::int64) ideal + stemLength + 4));
}

INSTANTIATE_TEST_SUITE_P (Formats, ArdourRoad,
                          ::testing::Values (Case { vst3, 44100.0 }, Case { vst3, 48000.0 }, Case { lv2, 44100.0 },
                                             Case { lv2, 48000.0 }),
                          caseName);
