/*
 * Writes an image as a PNG file, deleting the old file first because a FileOutputStream appends to
 * an existing one.
 */
#include "PngFile.h"

namespace ondtest
{
bool writePng (const juce::Image& image, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace ondtest
