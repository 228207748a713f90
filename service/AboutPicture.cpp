/*
 * Draws a fixed 196-pixel square picture with JUCE's software renderer and hands it out as PNG
 * bytes. draw paints a diagonal gradient, a pale disc and three sine-wave strokes, then encodes
 * the image into a memory stream. png keeps the result in a function-local static, so the drawing
 * runs only on the first call.
 */
#include "AboutPicture.h"

#include <juce_graphics/juce_graphics.h>

namespace ond::service::AboutPicture
{
namespace
{
std::string draw()
{
    constexpr int size = 196;
    juce::Image image (juce::Image::ARGB, size, size, true);

    {
        juce::Graphics g (image);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF7FDCEF), 0.0f, 0.0f,
                                                 juce::Colour (0xFF2C6175), (float) size, (float) size, false));
        g.fillAll();

        // Three rising waves over a sun: the maker's mark.
        g.setColour (juce::Colour (0xFFF4F9FB).withAlpha (0.9f));
        g.fillEllipse (58.0f, 34.0f, 80.0f, 80.0f);

        for (int i = 0; i < 3; ++i)
        {
            // The wave baselines sit at y = 112, 134 and 156; the shift of 30 per wave offsets
            // each wave's phase.
            const auto y = 112.0f + 22.0f * (float) i;
            juce::Path wave;
            wave.startNewSubPath (16.0f, y);

            for (float x = 16.0f; x <= (float) size - 16.0f; x += 4.0f)
                wave.lineTo (x, y + 7.0f * std::sin ((x + 30.0f * (float) i) * 0.06f));

            // Alpha rises 0.35, 0.55, 0.75, so each lower wave is drawn darker.
            g.setColour (juce::Colour (0xFF08222B).withAlpha (0.35f + 0.2f * (float) i));
            g.strokePath (wave, juce::PathStrokeType (7.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }
    }

    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
}
} // namespace

const std::string& png()
{
    // C++ runs this initialisation once, even when several threads make the first call at the same
    // time.
    static const std::string bytes = draw();
    return bytes;
}
} // namespace ond::service::AboutPicture
