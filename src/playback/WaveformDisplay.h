#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include <functional>
#include <memory>

namespace ond
{
/** Draws a file's waveform with a playhead and a time read-out, seeks on click or drag,
    and can show a shifted and stretched stem over its unshifted position. Message thread only.
*/
class WaveformDisplay : public juce::Component,
                        private juce::ChangeListener
{
public:
    WaveformDisplay();
    ~WaveformDisplay() override;

    /** Draws `thumb` (owned elsewhere) instead of the view's own thumbnail; nullptr to stop. */
    void setExternalThumb (juce::AudioThumbnail* thumb);

    /** Draws `file` with the view's own thumbnail (its cache cleared) from position 0. */
    void showFile (const juce::File& file);

    /** The thumbnail this view draws: the external one when set, else its own. */
    juce::AudioThumbnail& drawnThumb() const;

    /** The time span of the view's width in seconds. */
    double viewLength() const;

    void paint (juce::Graphics&) override;
    void resized() override {}
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

    /** Seeks to the time under the mouse and reports it through onSeek. */
    void seekFromMouse (const juce::MouseEvent&);

    /** m:ss of a time in seconds, rounded to the nearest second, negative as 0. */
    static juce::String fmtTime (double seconds);

    std::function<void (double)> onSeek;
    juce::AudioFormatManager formatManager;
    juce::AudioThumbnailCache thumbCache { 5 };
    std::unique_ptr<juce::AudioThumbnail> ownThumb;
    juce::AudioThumbnail* externalThumb = nullptr;
    double position = 0.0;
    juce::String placeholder { "No recording - click Record to start" };
    juce::Colour waveColour;
    juce::Colour previewColour { 0xFF1F4FD6 };
    bool previewActive = false;
    double previewTotalSec = 0.0;
    double previewShiftSec = 0.0;
    double previewStretch = 1.0;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { repaint(); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformDisplay)
};
} // namespace ond
