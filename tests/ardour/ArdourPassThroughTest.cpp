// The plug-in in Ardour with nothing to play passes its input through exactly: a session whose
// track holds a known signal before the plug-in exports the same samples as with the plug-in
// switched off, in either format.

#include "ArdourStudio.h"
#include "ExportChecks.h"

using namespace ardourtest;

namespace
{
std::string formatName (const ::testing::TestParamInfo<PluginFormat>& info) { return info.param.name; }
} // namespace

class ArdourPassThrough : public ::testing::TestWithParam<PluginFormat>
{
};

TEST_P (ArdourPassThrough, ATrackThroughThePluginExportsWhatItExportsWithThePluginOff)
{
    const auto tools = ArdourTools::find();
    if (! tools)
        GTEST_SKIP() << "Ardour is not installed (Debian's \"ardour\" package; scripts/install-deps.sh installs it)";

    constexpr double rate = 48000.0;
    constexpr juce::int64 length = 3 * 48000;
    ArdourStudio studio (*tools, GetParam());
    ASSERT_TRUE (studio.create (rate, true));

    // Exported with the plug-in on, then with it off (Ardour skips an inactive insert).
    juce::AudioBuffer<float> exported[2];

    for (const auto on : { true, false })
    {
        auto session = studio.session();
        ASSERT_TRUE (session.load());
        ASSERT_TRUE (session.setRange (length));
        ASSERT_TRUE (session.setActive (GetParam().type, on));
        ASSERT_TRUE (session.save());

        const auto wav = studio.home.root.getChildFile (on ? "on.wav" : "off.wav");
        ASSERT_TRUE (studio.exportTo (wav));
        double exportRate = 0.0;
        exported[on ? 0 : 1] = readAudio (wav, exportRate);
        ASSERT_EQ (exported[on ? 0 : 1].getNumSamples(), length);
    }

    ASSERT_EQ (exported[0].getNumChannels(), 2);
    ASSERT_EQ (exported[1].getNumChannels(), 2);
    EXPECT_GT (exported[1].getRMSLevel (0, 0, (int) length), 0.5f) << "the test signal did not reach the export";

    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < length; ++n)
            ASSERT_EQ (exported[0].getSample (ch, n), exported[1].getSample (ch, n)) << "channel " << ch << ", sample " << n;
}

INSTANTIATE_TEST_SUITE_P (Formats, ArdourPassThrough,
                          ::testing::Values (PluginFormat { "VST3", "vst3", "Ondalure" },
                                             PluginFormat { "LV2", "lv2", ONDALURE_LV2_URI }),
                          formatName);
