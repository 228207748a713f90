/*
 * Tests WaveformDisplay's time text, the mapping of a mouse-down x onto a seek time, and its empty
 * state. The seek time is both reported through onSeek and kept in position. The seek tests first
 * load an 8 s sine into the view's own thumbnail and wait for it to finish.
 */
#include "playback/WaveformDisplay.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

using ond::WaveformDisplay;

TEST (WaveformTime, Format)
{
    struct Case { double seconds; const char* text; };

    // The cases pin the rounding and limits: 59.6 s rounds up to 1:00, 61.49 s down to 1:01,
    // negatives show as 0:00, and minutes never roll into hours, so 3600 s is 60:00.
    for (auto c : { Case { 0.0, "0:00" }, Case { 59.6, "1:00" }, Case { 605.0, "10:05" },
                    Case { -4.0, "0:00" }, Case { 61.49, "1:01" }, Case { 3600.0, "60:00" } })
        EXPECT_EQ (WaveformDisplay::fmtTime (c.seconds), c.text) << c.seconds;
}

namespace
{
/** Clicks the view at x and returns the time reported through onSeek (-1 when none). */
double clickAt (WaveformDisplay& view, int x)
{
    // The -1 stays when the view does not call onSeek, which is how an ignored click shows.
    double reported = -1.0;
    view.onSeek = [&reported] (double t) { reported = t; };

    // A synthetic single-click event at (x, 20) is handed straight to mouseDown, so no real mouse
    // or window is needed.
    const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), { (float) x, 20.0f },
                              {}, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                              &view, &view, juce::Time::getCurrentTime(), { (float) x, 20.0f },
                              juce::Time::getCurrentTime(), 1, false);
    view.mouseDown (e);
    return reported;
}
} // namespace

class WaveformSeek : public ::testing::Test
{
protected:
    void SetUp() override
    {
        file = ondtest::writeSineWav (juce::File::createTempFile ("wave.wav"), 44100.0, 8.0);
        view.ownThumb->setSource (new juce::FileInputSource (file));
        ASSERT_TRUE (ondtest::runMessageLoopUntil ([this] { return view.ownThumb->isFullyLoaded(); }));
        view.setSize (220, 100);
    }

    void TearDown() override { file.deleteFile(); }

    juce::File file;
    WaveformDisplay view;
};

TEST_F (WaveformSeek, ClickMapsTheWaveAreaOntoTheLength)
{
    struct Case { int x; double expected; };

    // At width 220, x = 10 gives 0 s, 110 gives 4 s and 210 gives 8 s, so the wave spans 10 to 210
    // at 0.04 s per pixel; x = 2 and x = 219 fall outside and clamp to the ends.
    for (auto c : { Case { 10, 0.0 }, Case { 2, 0.0 }, Case { 110, 4.0 }, Case { 210, 8.0 }, Case { 219, 8.0 } })
    {
        EXPECT_NEAR (clickAt (view, c.x), c.expected, 1e-6) << c.x;
        EXPECT_NEAR (view.position, c.expected, 1e-6) << c.x;
    }
}

TEST_F (WaveformSeek, NarrowViewStillSeeks)
{
    view.setSize (15, 100);
    EXPECT_NEAR (clickAt (view, 11), 8.0, 1e-6) << "divisor of at least 1";
}

TEST_F (WaveformSeek, PreviewModeSeeksOverThePreviewSpan)
{
    // With a preview active its 20 s span replaces the file's 8 s, so the middle at x = 110 seeks
    // to 10 s.
    view.previewActive = true;
    view.previewTotalSec = 20.0;
    EXPECT_NEAR (clickAt (view, 110), 10.0, 1e-6);
}

TEST (WaveformEmpty, IgnoresClicksAndShowsItsPlaceholder)
{
    WaveformDisplay view;
    view.setSize (200, 80);
    EXPECT_DOUBLE_EQ (clickAt (view, 100), -1.0);
    EXPECT_EQ (view.placeholder, "No recording - click Record to start");

    // Painting an empty view must not touch the thumbnail's audio.
    auto image = view.createComponentSnapshot (view.getLocalBounds());
    EXPECT_EQ (image.getWidth(), 200);
}
