/*
 * Paints an audio thumbnail into an area inset 10 px at the sides and 14 px at top and bottom,
 * with a playhead and an m:ss read-out, and turns clicks and drags into seek times passed to
 * onSeek. The view draws either its own thumbnail, which showFile feeds from a file, or an
 * external one set by setExternalThumb. It listens for changes on both and repaints. In preview
 * mode the waveform is drawn twice: a faint copy at its unshifted place and a coloured copy moved
 * by previewShiftSec and scaled by previewStretch, both measured against previewTotalSec.
 */
#include "WaveformDisplay.h"

#include "core/CheckedAudioSource.h"
#include "core/Palette.h"

namespace ond
{
WaveformDisplay::WaveformDisplay()
    : waveColour (ond::accent)
{
    formatManager.registerBasicFormats();
    // The thumbnail reads 512 source samples per thumbnail sample and keeps its data in
    // thumbCache.
    ownThumb = std::make_unique<juce::AudioThumbnail> (512, formatManager, thumbCache);
    ownThumb->addChangeListener (this);
}

WaveformDisplay::~WaveformDisplay()
{
    // Both broadcasters are detached so that neither calls back into a destroyed view.
    ownThumb->removeChangeListener (this);

    if (externalThumb != nullptr)
        externalThumb->removeChangeListener (this);
}

void WaveformDisplay::setExternalThumb (juce::AudioThumbnail* thumb)
{
    // Setting the same thumbnail again returns here, so the view is never added twice as its
    // listener.
    if (externalThumb == thumb)
        return;

    if (externalThumb != nullptr)
        externalThumb->removeChangeListener (this);

    externalThumb = thumb;

    if (externalThumb != nullptr)
        externalThumb->addChangeListener (this);

    repaint();
}

void WaveformDisplay::showFile (const juce::File& file)
{
    // Drops cached data of earlier files before the new source is set; setSource then owns the new
    // source.
    thumbCache.clear();
    ownThumb->setSource (new CheckedAudioSource (file));
    position = 0.0;
    repaint();
}

juce::AudioThumbnail& WaveformDisplay::drawnThumb() const
{
    return externalThumb != nullptr ? *externalThumb : *ownThumb;
}

double WaveformDisplay::viewLength() const
{
    // In preview the view can span more time than the thumbnail holds, so the playhead and seeking
    // map to that longer span.
    if (previewActive && previewTotalSec > 0.0)
        return previewTotalSec;

    return drawnThumb().getTotalLength();
}

void WaveformDisplay::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    // jmax keeps the width and height at zero or more when the component is narrower than 20 px or
    // shorter than 28 px.
    const juce::Rectangle<int> area (10, 14, juce::jmax (0, w - 20), juce::jmax (0, h - 28));
    auto& thumb = drawnThumb();
    const auto length = thumb.getTotalLength();

    // With no length (no source, or nothing loaded yet), only the placeholder is drawn, centred on
    // the whole component, with no playhead or read-out.
    if (length <= 0.0)
    {
        g.setColour (ond::textDim.withAlpha ((juce::uint8) 0xB2));
        g.setFont (ond::font (12.0f));
        g.drawFittedText (placeholder, getLocalBounds(), juce::Justification::centred, 1, 1.0f);
        return;
    }

    const auto top = juce::Point<float> (0.0f, 14.0f);
    const auto bottom = juce::Point<float> (0.0f, 14.0f + (float) area.getHeight());

    if (previewActive && previewTotalSec > 0.0)
    {
        // The saved state undoes the clip at the end of this block, so a stem shifted past the
        // area is cut off but the playhead and read-out drawn later are not.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (area);

        // Example: 10 s of audio in a 20 s preview over 400 px gives a 200 px ghost at the area's
        // left edge.
        const auto ghostWidth = juce::jmax (1.0, length / previewTotalSec * area.getWidth());
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x38));
        thumb.drawChannels (g, { area.getX(), area.getY(), juce::roundToInt (ghostWidth), area.getHeight() },
                            0.0, length, 1.35f);

        // A shift of -2 s over 20 s in 400 px starts the stem 40 px right of the area's left edge;
        // a positive shift moves it left.
        const auto x0 = area.getX() + (-previewShiftSec / previewTotalSec) * area.getWidth();
        // Stretch is held at 0.01 or more and the width at 1 px or more; stretch 1.5 on 10 s of a
        // 20 s view over 400 px gives 300 px.
        const auto stemWidth = juce::jmax (1.0, length * juce::jmax (previewStretch, 0.01) / previewTotalSec * area.getWidth());
        g.setGradientFill (juce::ColourGradient (previewColour.withAlpha ((juce::uint8) 0xFA), top,
                                                 previewColour.withAlpha ((juce::uint8) 0xB2), bottom, false));
        thumb.drawChannels (g, { juce::roundToInt (x0), area.getY(), juce::roundToInt (stemWidth), area.getHeight() },
                            0.0, length, 1.35f);
    }
    else
    {
        g.setGradientFill (juce::ColourGradient (waveColour.withAlpha ((juce::uint8) 0xF2), top,
                                                 waveColour.withAlpha ((juce::uint8) 0x8C), bottom, false));
        thumb.drawChannels (g, area, 0.0, length, 1.35f);
    }

    const auto viewLen = viewLength();

    if (viewLen > 0.0)
    {
        const auto left = (float) area.getX();
        // Clamped so that a position past the view's end stays on the area's right edge.
        const auto x = juce::jlimit (left, left + (float) area.getWidth(),
                                     left + (float) (position / viewLen) * (float) area.getWidth());
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xE6));
        g.fillRect (juce::Rectangle<float> (x - 0.75f, (float) area.getY(), 1.5f, (float) area.getHeight()));
        g.setColour (juce::Colours::white);
        g.fillEllipse (x - 3.0f, (float) area.getY() - 3.0f, 6.0f, 6.0f);
    }

    g.setColour (ond::textDim);
    g.setFont (ond::font (11.5f));
    // The read-out box sits bottom-right, at most 110 by 8 px, and shrinks in smaller components.
    const auto boxW = juce::jmin (110, w);
    const auto boxH = juce::jmin (8, h);
    g.drawText (fmtTime (position) + " / " + fmtTime (viewLen),
                juce::Rectangle<int> (w - boxW, h - boxH, boxW, boxH),
                juce::Justification::centredRight, true);
}

void WaveformDisplay::mouseDown (const juce::MouseEvent& e) { seekFromMouse (e); }
void WaveformDisplay::mouseDrag (const juce::MouseEvent& e) { seekFromMouse (e); }

void WaveformDisplay::seekFromMouse (const juce::MouseEvent& e)
{
    const auto length = viewLength();

    // Without a handler, or with nothing to seek in, the click leaves the position unchanged.
    if (length <= 0.0 || ! onSeek)
        return;

    // This reverses the playhead mapping with the same 10 px inset: width 420, x 210 and a 60 s
    // view give 200 / 400 × 60 = 30 s. jmax avoids dividing by zero or less.
    const auto t = (e.x - 10) / (double) juce::jmax (1, getWidth() - 20) * length;
    position = t < 0.0 ? 0.0 : juce::jmin (t, length);
    // The playhead moves and is repainted before the handler learns the new time.
    repaint();
    onSeek (position);
}

juce::String WaveformDisplay::fmtTime (double seconds)
{
    // Negative times become 0, then the value rounds half up: 89.6 s becomes 90, shown as "1:30".
    const auto s = (int) (juce::jmax (0.0, seconds) + 0.5);
    return juce::String (s / 60) + ":" + juce::String (s % 60).paddedLeft ('0', 2);
}
} // namespace ond
