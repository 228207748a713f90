// Layout and painting of the plug-in window (fixed 1080 x 700).

#include "PluginEditor.h"

#include "core/Palette.h"

#include <cmath>

void OndalureAudioProcessorEditor::resized()
{
    // Every overlay is sized to the whole window, so whichever is shown covers all controls
    // beneath it.
    for (auto* overlay : std::initializer_list<juce::Component*> { &loginOverlay, &captchaOverlay, &alignPromptOverlay,
                                                                   &aboutOverlay, &confirmOverlay })
        overlay->setBounds (getLocalBounds());

    // The bands stack top to bottom inside a 26 px margin: header 48, gap 16, recording card 146,
    // gap 10, transport 56, gap 10, generated card 146 and gap 16. At 1080 x 700 the content is
    // 1028 x 648, which leaves 648 - 448 = 200 px for the bottom row.
    auto content = getLocalBounds().reduced (26);
    layoutHeader (content.removeFromTop (juce::jmin (48, content.getHeight())));

    content.removeFromTop (16);
    recCard = content.removeFromTop (juce::jmin (146, content.getHeight()));
    layoutCard (recCard, recWave, recHalfButton, recMuteButton);

    content.removeFromTop (10);
    layoutTransport (content.removeFromTop (56), content.getRight());

    content.removeFromTop (10);
    genCard = content.removeFromTop (juce::jmin (146, content.getHeight()));
    layoutCard (genCard, genWave, genHalfButton, genMuteButton);

    content.removeFromTop (16);
    layoutBottomRow (content);

    showSyncControls();
}

void OndalureAudioProcessorEditor::layoutHeader (juce::Rectangle<int> header)
{
    const auto x = header.getX(), y = header.getY(), w = header.getWidth(), h = header.getHeight();
    const auto titleFont = ond::font (33.0f, 1);
    // The title is as wide as its measured text plus 2 px, capped at the header width.
    const auto titleW = juce::jmin (juce::roundToInt (titleFont.getStringWidthFloat (titleLabel.getText())) + 2, w);
    titleLabel.setBounds (x, y, titleW, h);

    // The version label's height is reduced by the gap between the 33 pt title font's descent and
    // the 11 pt font's descent, and is clamped at zero.
    const auto descentGap = juce::roundToInt (titleFont.getDescent() - ond::font (11.0f).getDescent());
    versionLabel.setBounds (titleLabel.getRight() + 12, y, 72, juce::jmax (h - descentGap, 0));

    menuButton.setBounds (x + w - 29, y + h / 2 - 14, 29, 29);

    // The status area gets the width left after the title and the version label, capped at 520,
    // minus the menu button and its gap. For example, with w = 1028 and titleW = 200, remaining is
    // 744, the cap gives 520, and the status area is 479 px wide, ending 12 px left of the menu
    // button.
    const auto remaining = w - (titleW + 12 + 72);
    const auto statusW = juce::jmax (juce::jmin (remaining, 520) - 29 - 12, 0);
    headerStatusArea = { menuButton.getX() - 12 - statusW, y, statusW, h };

    // The part navigator is 26 + 78 + 26 = 130 px wide and is centred in the header, independent
    // of the title and status widths.
    const auto navX = (w - 130) / 2 + x, navY = (h - 28) / 2 + y;
    prevPartButton.setBounds (navX, navY, 26, 28);
    partLabel.setBounds (navX + 26, navY, 78, 28);
    nextPartButton.setBounds (navX + 104, navY, 26, 28);

    // layoutRings reads headerStatusArea, so it must run after that rectangle has been assigned
    // above.
    layoutRings();
}

void OndalureAudioProcessorEditor::layoutCard (juce::Rectangle<int> card, ond::WaveformDisplay& wave,
                                               juce::Button& half, juce::Button& mute)
{
    // The waveform is inset 16 px at the sides and bottom and 36 px from the top, which leaves the
    // band where paintCaptions draws the card's caption.
    wave.setBounds (card.getX() + 16, card.getY() + 36, card.getWidth() - 32, card.getHeight() - 52);
    half.setBounds (card.getRight() - 16 - 54, card.getY() + 11, 54, 22);
    mute.setBounds (half.getX() - 6 - 48, card.getY() + 11, 48, 22);
}

void OndalureAudioProcessorEditor::layoutTransport (juce::Rectangle<int> row, int contentRight)
{
    // A 290 x 44 strip is centred in the row. The four 58 px buttons take 232 px, and the record
    // button gets the remaining 58 px.
    transportArea = { row.getX() + (row.getWidth() - 290) / 2, row.getY() + (row.getHeight() - 44) / 2, 290, 44 };

    auto strip = transportArea;
    for (auto* b : { &backButton, &forwardButton, &toStartButton, &playButton })
        b->setBounds (strip.removeFromLeft (58));
    recordButton.setBounds (strip);

    // The recording info label runs from the row's left edge to 8 px short of the transport strip.
    recInfoLabel.setBounds (row.getX(), row.getY(), transportArea.getX() - 8 - row.getX(), row.getHeight());

    const auto boxY = row.getY() + row.getHeight() / 2 - 21;
    // The clear button shares the right-hand end of the row with the stretch and shift boxes, at
    // the same vertical position.
    clearButton.setBounds (contentRight - 108, boxY, 108, 42);
    stretchBox.setBounds (contentRight - 88, boxY, 88, 42);
    shiftBox.setBounds (contentRight - 184, boxY, 88, 42);
}

void OndalureAudioProcessorEditor::layoutBottomRow (juce::Rectangle<int> row)
{
    // The row has three columns with two 18 px gaps, and the actions area takes the remainder, so
    // rounding leftovers go there. With a 1028 px row each column is 330 px and the actions area
    // is 332 px.
    const auto column = (row.getWidth() - 36) / 3;
    instrumentsCard = row.removeFromLeft (column);
    row.removeFromLeft (18);
    styleCard = row.removeFromLeft (column);
    row.removeFromLeft (18);
    actionsArea = row;

    const auto inner = instrumentsCard.reduced (16);
    // Toggle i goes to column i % 2 and row i / 2, below a 24 px caption band. The toggle width
    // subtracts two 16 px insets and a 12 px gap, which makes 44. With a 200 px row, inner is 168,
    // pitch is (168 - 24) / 4 = 36, and each toggle is 30 px tall.
    const auto pitch = (inner.getHeight() - 24) / 4;
    const auto toggleW = (instrumentsCard.getWidth() - 44) / 2;

    for (int i = 0; i < instrumentToggles.size(); ++i)
        instrumentToggles[i]->setBounds (inner.getX() + (i % 2) * (toggleW + 12), inner.getY() + 24 + (i / 2) * pitch,
                                         toggleW, pitch - 6);

    auto style = styleCard.reduced (16);
    styleBox.setBounds (style.removeFromTop (juce::jmin (36, style.getHeight())));
    style.removeFromTop (14);
    promptEditor.setBounds (style);
    // The placeholder text sits 7 px further in than the editor on each side and 8 px inside it at
    // the top and bottom.
    promptPlaceholder.setBounds (styleCard.getX() + 23, style.getY() + 8, styleCard.getWidth() - 46, style.getHeight() - 16);

    auto actions = actionsArea;
    const auto halfW = (actions.getWidth() - 12) / 2;

    // The action rows are the version pair (40), a 12 px gap, upgrade (40), a 12 px gap and
    // transpose plus drag (40). Generate is then anchored to the bottom, at most 66 px tall with
    // at least 14 px above it. With 200 px, 56 px remain, so generate gets min(66, 42) = 42.
    auto rowA = actions.removeFromTop (40);
    useVersion1Button.setBounds (rowA.removeFromLeft (halfW));
    useVersion2Button.setBounds (rowA.removeFromRight (halfW));
    actions.removeFromTop (12);
    upgradeButton.setBounds (actions.removeFromTop (40));
    actions.removeFromTop (12);
    auto rowC = actions.removeFromTop (40);
    transposeButton.setBounds (rowC.removeFromLeft (halfW));
    dragOutButton.setBounds (rowC.removeFromRight (halfW));
    generateButton.setBounds (actions.removeFromBottom (juce::jmin (66, actions.getHeight() - 14)));
}

//==============================================================================
void OndalureAudioProcessorEditor::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    // The vertical gradient runs from bgTop to bgBot and passes through bgMid at 55% of the
    // height.
    juce::ColourGradient background (ond::bgTop, 0.0f, 0.0f, ond::bgBot, 0.0f, h, false);
    background.addColour (0.55, ond::bgMid);
    g.setGradientFill (background);
    g.fillAll();

    g.setColour (ond::white (0x1a));
    g.fillRoundedRectangle (12.0f, 12.0f, w - 24.0f, h - 24.0f, 22.0f);
    g.setColour (ond::white (0x29));
    g.drawRoundedRectangle (12.5f, 12.5f, w - 25.0f, h - 25.0f, 22.0f, 1.2f);

    for (auto card : { recCard, genCard, instrumentsCard, styleCard })
        ond::fillCard (g, card, 16.0f);

    const bool sync = processor.previewInSync();
    for (auto card : { recCard, genCard })
    {
        // A card is highlighted when both previews play together, or when it is the single source:
        // the generated card when previewSource is 1, the recording card otherwise.
        const bool active = sync || ((card == genCard) == (processor.previewSource() == 1));
        if (! active)
            continue;

        const auto r = card.toFloat();
        g.setColour (ond::white (0x17));
        g.fillRoundedRectangle (r, 16.0f);
        g.setColour (ond::accent.withAlpha ((juce::uint8) 0x8c));
        g.drawRoundedRectangle (r.getX() + 0.5f, r.getY() + 0.5f, r.getWidth() - 1.0f, r.getHeight() - 1.0f, 16.0f, 1.6f);
    }

    {
        // The saved state limits the rounded clip to this block, so the captions and the pulse
        // below are drawn unclipped.
        juce::Graphics::ScopedSaveState saved (g);
        juce::Path strip;
        strip.addRoundedRectangle (transportArea.toFloat(), 9.0f);
        g.reduceClipRegion (strip);
        g.setColour (juce::Colour (0x33202024));
        g.fillRect (transportArea);
        g.setColour (ond::white (0x2e));

        // Four 1 px dividers sit at fifths of the strip. At 290 px wide their 58 px spacing
        // matches the button width set in layoutTransport.
        for (int k = 1; k <= 4; ++k)
            g.fillRect (transportArea.getX() + k * (transportArea.getWidth() / 5), transportArea.getY(), 1,
                        transportArea.getHeight());
    }

    paintCaptions (g);

    // Below 0.001 the pulse counts as off and nothing extra is drawn.
    if (instrumentPulse > 0.001f)
    {
        const auto r = instrumentsCard.toFloat();
        // Clamps a 0..1 alpha and scales it to a byte. For example, pulse 0.95 gives a fill of
        // 0.095 → 24 and an outline of 0.8075 → 206.
        const auto alpha = [] (float a) { return (juce::uint8) juce::roundToInt (juce::jlimit (0.0f, 1.0f, a) * 255.0f); };
        g.setColour (ond::accent.withAlpha (alpha (instrumentPulse * 0.10f)));
        g.fillRoundedRectangle (r.reduced (1.0f), 14.0f);
        g.setColour (ond::accent.withAlpha (alpha (instrumentPulse * 0.85f)));
        g.drawRoundedRectangle (r.reduced (1.5f), 14.0f, 2.5f);
    }
}

void OndalureAudioProcessorEditor::paintCaptions (juce::Graphics& g)
{
    // Counts as adjusted when the shift is not zero or the stretch is not 1, allowing 1e-6 for
    // floating-point error.
    const bool adjusted = std::abs (shiftBox.value) > 1e-6 || std::abs (stretchBox.value - 1.0) > 1e-6;
    // A genSource of 3 selects the stem caption, and "aligned" is added only while previews play
    // in sync with a shift or stretch applied.
    const auto genCaption = live().genSource != 3 ? "Generated audio"
                            : processor.previewInSync() && adjusted ? "Stem audio  -  aligned"
                                                           : "Stem audio";

    g.setFont (ond::font (11.0f, 1));
    g.setColour (ond::textDim);

    const std::pair<juce::Rectangle<int>, juce::String> captions[] = {
        { recCard, "Recorded audio" }, { genCard, genCaption }, { instrumentsCard, "Instruments" }
    };

    // Each caption sits 16 px in from its card's top-left corner, in a band no taller than 16 px.
    for (const auto& [card, caption] : captions)
        g.drawText (caption.toUpperCase(),
                    juce::Rectangle<int> (card.getX() + 16, card.getY() + 16, card.getWidth() - 32,
                                          juce::jmin (card.getHeight() - 32, 16)),
                    juce::Justification::centredLeft, true);
}

//==============================================================================
void OndalureAudioProcessorEditor::setMenuCursorRecursive (juce::Component* c)
{
    if (c == nullptr)
        return;

    // The hand cursor is set on the component and, through the recursion, on every descendant.
    c->setMouseCursor (juce::MouseCursor::PointingHandCursor);

    for (auto* child : c->getChildren())
        setMenuCursorRecursive (child);
}

void OndalureAudioProcessorEditor::fixMenuWindow (const juce::Array<juce::Component*>& before)
{
    bool changed = false;

    // Any child missing from the snapshot is treated as the newly opened menu. It is made
    // non-opaque and given the hand cursor throughout.
    for (auto* child : getChildren())
    {
        if (before.contains (child))
            continue;

        child->setOpaque (false);
        setMenuCursorRecursive (child);
        changed = true;
    }

    // The window is repainted only when a new child was actually found.
    if (changed)
        repaint();
}
