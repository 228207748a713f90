/*
 * Draws the About card over a dimmed editor and fetches the maker's picture once. loadAboutImage
 * stops early when a picture is already held or no runner is set. Otherwise the fetch runs through
 * runInBackground, and the returned callback sets the image on the message thread only if the
 * overlay still exists. cardBounds is recomputed from the component size each time, so resized and
 * paint agree on where the card is.
 */
#include "editor/AboutOverlay.h"

#include "account/BoundedRead.h"
#include "account/RequestDeadlines.h"
#include "core/CaughtJob.h"
#include "core/Palette.h"

namespace
{
// cardHeight is fixed, so on a window shorter than 432 pixels the centred card overflows both the
// top and the bottom edge.
constexpr int cardWidthMax = 440, cardHeight = 432, pictureSize = 98, logoSize = 96;
} // namespace

AboutOverlay::AboutOverlay()
{
    closeButton.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    for (auto id : { juce::TextButton::textColourOffId, juce::TextButton::textColourOnId })
        closeButton.setColour (id, ond::accent);
    closeButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    closeButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };
    addAndMakeVisible (closeButton);
}

void AboutOverlay::setAboutImage (const juce::Image& image)
{
    aboutImage = image;
    repaint();
}

void AboutOverlay::loadAboutImage (const juce::String& url)
{
    // A picture already held is only repainted, so reopening the overlay fetches nothing.
    if (aboutImage.isValid())
    {
        repaint();
        return;
    }

    if (runInBackground == nullptr)
        return;

    // A SafePointer rather than this, because the overlay may be deleted before the job ends.
    runInBackground ([url, overlay = SafePointer<AboutOverlay> (this)] (const ond::JobGuard& guard) mutable
    {
        juce::Image image;

        // The picture is decoration: a fetch that fails in any way leaves its place empty.
        ond::runCaught ([&]
        {
            // Allows 8 seconds to connect; the last argument checks whether the job's guard is
            // still active.
            ond::WatchedRequest request (juce::URL (url),
                                         juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress).withConnectionTimeoutMs (8000),
                                         ond::RequestDeadline::pageMs, [guard] { return guard.active(); });

            // Capped like every other answer: a huge, endless or endlessly slow one leaves the place empty.
            juce::MemoryBlock data;
            if (ond::readBytesBounded (request, data))
                image = juce::ImageFileFormat::loadFrom (data.getData(), data.getSize());
        });

        return [overlay = std::move (overlay), image]
        {
            if (auto* o = overlay.getComponent(); o != nullptr && image.isValid())
                o->setAboutImage (image);
        };
    });
}

juce::Rectangle<int> AboutOverlay::cardBounds() const
{
    // Leaves 20 pixels of margin on each side, up to 440 wide; a 300-wide overlay gets a 260-wide
    // card at x 20.
    const auto width = juce::jmin (getWidth() - 40, cardWidthMax);
    return { (getWidth() - width) / 2, (getHeight() - cardHeight) / 2, width, cardHeight };
}

void AboutOverlay::resized()
{
    const auto card = cardBounds();
    // A 30-pixel square 10 pixels inside the card's top-right corner.
    closeButton.setBounds (card.getRight() - 40, card.getY() + 10, 30, 30);
}

void AboutOverlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0x52));

    const auto card = cardBounds().toFloat();
    g.setColour (juce::Colour (0xE62F5666));
    g.fillRoundedRectangle (card, 14.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x33));
    g.drawRoundedRectangle (card.reduced (0.5f), 14.0f, 1.0f);

    // The maker's picture in a rounded square with a soft shadow, at the top centre.
    const juce::Rectangle<float> picture (card.getCentreX() - pictureSize / 2.0f, card.getY() + 24.0f,
                                          (float) pictureSize, (float) pictureSize);
    if (aboutImage.isValid())
    {
        juce::Path square;
        square.addRoundedRectangle (picture, 21.9226f);
        // The shadow is drawn before clipping, so it falls outside the rounded square.
        juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0x8C), 14, { 0, 4 }).drawForPath (g, square);

        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (square);
        g.setOpacity (1.0f);
        g.drawImage (aboutImage, picture, juce::RectanglePlacement::fillDestination);
    }

    g.setColour (ond::text);
    g.setFont (ond::font (30.0f, 1));
    // The name row starts 8 pixels below the picture and spans the card's full width.
    g.drawText (makerName, card.withY (picture.getBottom() + 8.0f).withHeight (44.0f), juce::Justification::centred, true);

    // The application: logo, name and version.
    const juce::Rectangle<float> logoArea (card.getX() + 34.0f, card.getY() + 222.0f, (float) logoSize, (float) logoSize);

    // The logo draws at full opacity; the state saved for the picture was restored when its block
    // ended.
    g.setOpacity (1.0f);

    if (logo.isValid())
        g.drawImage (logo, logoArea, juce::RectanglePlacement::centred);

    const auto textX = logoArea.getRight() + 18.0f;
    // The text takes the room right of the logo, up to 24 pixels from the card's right edge.
    const auto textWidth = card.getRight() - 24.0f - textX;
    g.setFont (ond::font (30.0f, 1));
    g.drawText ("ondalure", juce::Rectangle<float> (textX, logoArea.getY() + 14.0f, textWidth, 42.0f),
                juce::Justification::centredLeft, true);
    g.setColour (ond::textDim);
    g.setFont (ond::font (13.0f));
    g.drawText (versionText, juce::Rectangle<float> (textX, logoArea.getY() + 56.0f, textWidth, 20.0f),
                juce::Justification::centredLeft, true);

    g.setColour (ond::text);
    g.setFont (ond::font (12.5f));
    // The notice is fitted into at most 5 lines in a 64-pixel box, 20 pixels above the card's
    // bottom.
    g.drawFittedText (legalNotice, juce::Rectangle<float> (card.getX() + 34.0f, card.getBottom() - 84.0f,
                                                           card.getWidth() - 68.0f, 64.0f).toNearestInt(),
                      juce::Justification::centred, 5);
}
