#pragma once

#include <juce_core/juce_core.h>

namespace ond
{
/** A file for a `juce::AudioThumbnail` that hands out its stream only while the file opens
    through CheckedAudioFile: the thumbnail's own reader never sees a refused file.
*/
class CheckedAudioSource final : public juce::InputSource
{
public:
    explicit CheckedAudioSource (const juce::File& file);

    /** Null when the file is refused. Any thread (the thumbnail's time-slice thread calls it). */
    juce::InputStream* createInputStream() override;
    juce::InputStream* createInputStreamFor (const juce::String& relatedItemPath) override;
    juce::int64 hashCode() const override;

private:
    juce::File file;
};
} // namespace ond
