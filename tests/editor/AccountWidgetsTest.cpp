/*
 * Checks the account-area widgets: the sign-in button's painting and text, the network globe's
 * animation, and the About overlay's layout, close button and picture download. A local HTTP
 * server answers the downloads, so requests can be counted. Each overlay routes its background
 * work to a processor built with offline addresses.
 */
#include "account/BoundedRead.h"
#include "editor/AboutOverlay.h"
#include "editor/GoogleSignInButton.h"
#include "editor/NetGlobe.h"
#include "plugin/PluginProcessor.h"

#include "LocalHttpServer.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>

TEST (GoogleSignInButton, DrawsTheFourColourMarkLeftOfTheText)
{
    GoogleSignInButton button;
    button.setSize (368, 40);

    // Hovered: drawn at full opacity.
    juce::Image image (juce::Image::ARGB, 368, 40, true);
    {
        juce::Graphics g (image);
        button.paintButton (g, true, false);
    }

    // The mark is 18 px square, vertically centred, left of the centred text.
    auto seen = [&image] (juce::Colour wanted)
    {
        // Rows 11 to 28 are the 18 px mark centred in 40 px, and x below 184 is the button's left
        // half. A colour counts only when every channel is within 40 and alpha is above 200.
        for (int y = 11; y < 29; ++y)
            for (int x = 0; x < 184; ++x)
            {
                const auto c = image.getPixelAt (x, y);
                if (std::abs (c.getRed() - wanted.getRed()) < 40 && std::abs (c.getGreen() - wanted.getGreen()) < 40
                    && std::abs (c.getBlue() - wanted.getBlue()) < 40 && c.getAlpha() > 200)
                    return true;
            }
        return false;
    };

    for (auto colour : { 0xFF4285F4u, 0xFF34A853u, 0xFFFBBC05u, 0xFFEA4335u })
        EXPECT_TRUE (seen (juce::Colour (colour))) << juce::String::toHexString ((int) colour);

    EXPECT_EQ (button.getButtonText(), "Sign in with Google");
    EXPECT_EQ (button.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

TEST (NetGlobe, PulsesOnlyWhileActive)
{
    NetGlobe globe;
    globe.setBounds (0, 0, 29, 29);

    globe.setRunning (true);
    EXPECT_TRUE (globe.isVisible());
    // 200 ms of timer callbacks must move the angle, and pulse must follow 0.5 + 0.5·sin(angle).
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    const auto angle = globe.angle;
    EXPECT_GT (angle, 0.0f);
    EXPECT_NEAR (globe.pulse, 0.5f + 0.5f * std::sin (angle), 1e-6f);

    globe.setRunning (false);
    EXPECT_FALSE (globe.isVisible());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    // Once stopped and hidden, the globe keeps its angle unchanged.
    EXPECT_EQ (globe.angle, angle);

    EXPECT_EQ (NetGlobe::pulseColour (1.0f), juce::Colour (0xFFFF4D4F));
    EXPECT_NEAR (NetGlobe::pulseColour (0.0f).getFloatAlpha(), 0.3f, 0.005f);
}

TEST (AboutOverlay, CentresItsCardAndClosesFromTheCornerButton)
{
    struct Case { int width, height; juce::Rectangle<int> card; };

    // The 440 by 432 card centres in 1080 by 700 at (320, 134). In 400 by 500 it narrows to 360,
    // leaving 20 px on each side, with y = (500 − 432) / 2 = 34.
    for (auto c : { Case { 1080, 700, { 320, 134, 440, 432 } }, Case { 400, 500, { 20, 34, 360, 432 } } })
    {
        OndalureAudioProcessor processor { ondtest::offlineAddresses() };
    AboutOverlay about;
    // The overlay downloads through runInBackground, here the processor's account-job runner.
    about.runInBackground = [&processor] (ond::BackgroundWork work) { processor.engine().runAccountJob (std::move (work)); };
        about.setSize (c.width, c.height);
        EXPECT_EQ (about.cardBounds(), c.card);
        // The close button is 30 px square, 40 px in from the card's right edge and 10 px below
        // its top: (720, 144) in the first case.
        EXPECT_EQ (about.closeButton.getBounds(), juce::Rectangle<int> (c.card.getRight() - 40, c.card.getY() + 10, 30, 30));
    }

    OndalureAudioProcessor processor { ondtest::offlineAddresses() };
    AboutOverlay about;
    about.runInBackground = [&processor] (ond::BackgroundWork work) { processor.engine().runAccountJob (std::move (work)); };
    int closed = 0;
    about.onClose = [&closed] { ++closed; };
    about.closeButton.triggerClick();
    // Waiting for exactly one call lets the close arrive through the message loop.
    EXPECT_TRUE (ondtest::runMessageLoopUntil ([&] { return closed == 1; }, 1000));
}

TEST (AboutOverlay, DownloadsThePictureOnceAndKeepsIt)
{
    juce::Image picture (juce::Image::ARGB, 98, 98, true);
    picture.clear (picture.getBounds(), juce::Colours::orange);
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream (picture, png);
    ondtest::LocalHttpServer server (png.getMemoryBlock(), "image/png");

    OndalureAudioProcessor processor { ondtest::offlineAddresses() };
    AboutOverlay about;
    about.runInBackground = [&processor] (ond::BackgroundWork work) { processor.engine().runAccountJob (std::move (work)); };
    about.setSize (1080, 700);
    about.loadAboutImage (server.url() + "/about.png");
    ASSERT_TRUE (ondtest::runMessageLoopUntil ([&] { return about.hasAboutImage(); }, 10000));

    about.loadAboutImage (server.url() + "/about.png");
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    // The second load of the same address uses the kept picture, so the server still counts one
    // request.
    EXPECT_EQ (server.requests(), 1);

    // The picture sits at the top centre of the card.
    const auto snapshot = about.createComponentSnapshot (about.getLocalBounds());
    // x 540 is the centre of 1080. y is the card's top of 134, plus 24, plus half of the 98 px
    // picture, which lands inside the picture.
    EXPECT_EQ (snapshot.getPixelAt (540, 134 + 24 + 49), juce::Colours::orange);
}

TEST (AboutOverlay, APictureLargerThanAnyAnswerLeavesThePlaceEmpty)
{
    // A valid picture followed by more bytes than an answer may have: decoders ignore the tail,
    // so only the cap keeps it out (and keeps the download from filling the memory).
    juce::Image picture (juce::Image::ARGB, 98, 98, true);
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream (picture, png);
    // Zero bytes, one more than the answer cap, follow the valid PNG.
    juce::MemoryBlock padding ((size_t) (ond::kMaxAnswerBytes + 1), true);
    png.write (padding.getData(), padding.getSize());
    // The download stops reading early: the server's last writes must not end the test.
    const auto previousHandler = std::signal (SIGPIPE, SIG_IGN);
    ondtest::LocalHttpServer server (png.getMemoryBlock(), "image/png");

    OndalureAudioProcessor processor { ondtest::offlineAddresses() };
    AboutOverlay about;
    about.runInBackground = [&processor] (ond::BackgroundWork work) { processor.engine().runAccountJob (std::move (work)); };
    about.loadAboutImage (server.url() + "/about.png");
    // Waits for the request to arrive, then gives the download 500 ms to finish or be cut off.
    ASSERT_TRUE (ondtest::runMessageLoopUntil ([&] { return server.requests() == 1; }, 10000));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
    EXPECT_FALSE (about.hasAboutImage());
    // Restores the handler saved before the server started.
    std::signal (SIGPIPE, previousHandler);
}

TEST (AboutOverlay, AFailedDownloadLeavesThePlaceEmpty)
{
    OndalureAudioProcessor processor { ondtest::offlineAddresses() };
    AboutOverlay about;
    about.runInBackground = [&processor] (ond::BackgroundWork work) { processor.engine().runAccountJob (std::move (work)); };
    // The download from this address is expected to fail, so no picture may appear.
    about.loadAboutImage ("http://127.0.0.1:9/about.png");
    juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
    EXPECT_FALSE (about.hasAboutImage());
}
