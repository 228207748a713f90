#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ondtest
{
/** Writes `image` as a PNG file, replacing it; false when it could not be written. */
bool writePng (const juce::Image& image, const juce::File& file);
} // namespace ondtest
