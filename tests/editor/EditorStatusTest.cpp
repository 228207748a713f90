/*
 * Checks how the editor fits its status text into the header. Text wider than 192 px in the 13 px
 * status font is cut with a trailing mark, and the full text moves to the tooltip. Errors show a
 * fixed word in red. The label is sized to its text and pushed left by each visible progress ring.
 * All widths come from statusWidth, so the expected numbers follow from the measured text.
 */
#include "EditorFixture.h"

#include "core/Palette.h"

using ondtest::EditorTest;

namespace
{
float statusWidth (const juce::String& s)
{
    return ond::font (13.0f).getStringWidthFloat (s);
}

/** The longest run of 'x' whose width in the status font is at most 192 px. */
juce::String widestFittingText()
{
    // Grows one character at a time and stops before the first width over 192, so the result fits
    // and one more 'x' would not; it stays empty if a single 'x' is too wide.
    juce::String s;
    while (statusWidth (s + "x") <= 192.0f)
        s += "x";
    return s;
}
} // namespace

TEST_F (EditorTest, LongStatusIsShortenedWithTheFullTextAsTooltip)
{
    const auto full = juce::String::repeatedString ("abcdefghij", 30);
    editor->setStatus (full, true);

    const auto shown = editor->statusLabel.getText();
    EXPECT_TRUE (shown.endsWith (juce::CharPointer_UTF8 ("\xe2\x80\xa6")));
    EXPECT_LE (statusWidth (shown), 192.0f);
    // Measures the first L characters of the full text plus the mark, where L is the shown length:
    // if 19 characters and the mark are shown, 20 and the mark must overflow, so the cut keeps all
    // that fits.
    EXPECT_GT (statusWidth (shown.dropLastCharacters (1) + full.substring (shown.length() - 1, shown.length())
                            + juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa6"))), 192.0f)
        << "one more character would not fit";
    EXPECT_EQ (editor->statusLabel.getTooltip(), full);
    EXPECT_EQ (editor->statusLabel.findColour (juce::Label::textColourId), ond::accent);
}

TEST_F (EditorTest, StatusThatFitsIsShownUnchanged)
{
    const auto fitting = widestFittingText();
    ASSERT_GT (statusWidth (fitting + "x"), 192.0f);
    editor->setStatus (fitting, false);
    EXPECT_EQ (editor->statusLabel.getText(), fitting);
    EXPECT_EQ (editor->statusLabel.findColour (juce::Label::textColourId), ond::textDim);
}

TEST_F (EditorTest, ErrorShowsErrorWithTheMessageAsTooltip)
{
    struct Case { const char* text; const char* tooltip; };

    for (auto c : { Case { "", "Error" }, Case { "Upload failed (HTTP 502)", "Upload failed (HTTP 502)" } })
    {
        editor->setError (c.text);
        EXPECT_TRUE (editor->statusIsError);
        EXPECT_EQ (editor->statusLabel.getText(), "ERROR");
        EXPECT_EQ (editor->statusLabel.getTooltip(), c.tooltip);
        EXPECT_EQ (editor->statusLabel.findColour (juce::Label::textColourId), juce::Colour (0xFFFF6B6B));
    }

    editor->setStatus ("Ready", false);
    EXPECT_FALSE (editor->statusIsError);
}

TEST_F (EditorTest, StatusLabelHugsItsTextAtTheRightOfTheHeaderStrip)
{
    auto& e = *editor;
    const auto right = e.headerStatusArea.getRight();

    e.setStatus ("", false);
    // An empty text still gets 20 px, not the 8 px its zero width plus the margin would give.
    EXPECT_EQ (e.statusLabel.getWidth(), 20);
    EXPECT_EQ (e.statusLabel.getRight(), right);

    e.setStatus ("Ready", false);
    EXPECT_EQ (e.statusLabel.getWidth(), juce::roundToInt (statusWidth ("Ready")) + 8);
    EXPECT_EQ (e.statusLabel.getRight(), right);
    EXPECT_EQ (e.statusLabel.getY(), e.headerStatusArea.getY());
    EXPECT_EQ (e.statusLabel.getHeight(), 48);

    e.setStatus (juce::String::repeatedString ("w", 80), false);
    // Eighty wide letters overflow the 192 px text limit, so the width stays within 192 + 8.
    EXPECT_LE (e.statusLabel.getWidth(), 200);
}

TEST_F (EditorTest, EachShownIndicatorMovesTheStatusLeft)
{
    auto& e = *editor;
    const auto right = e.headerStatusArea.getRight();
    e.setStatus ("Ready", false);

    e.live().rings.generate->store (0.4f);
    e.timerCallback();
    EXPECT_TRUE (e.generateRing.isVisible());
    // A 29 px ring at the right edge plus a 10 px gap put the label's right edge 39 px in.
    EXPECT_EQ (e.statusLabel.getRight(), right - 39);
    EXPECT_EQ (e.generateRing.getBounds(), juce::Rectangle<int> (right - 29, e.headerStatusArea.getCentreY() - 14, 29, 29));

    e.live().rings.stem->store (0.1f);
    e.timerCallback();
    EXPECT_EQ (e.stemRing.getRight(), right);
    EXPECT_EQ (e.generateRing.getRight(), right - 33);
    // With two rings the stem ring takes the edge, the generate ring sits 4 px further left (33 =
    // 29 + 4), and the label moves to 33 + 29 + 10 = 72.
    EXPECT_EQ (e.statusLabel.getRight(), right - 72);

    e.live().rings.generate->store (-1.0f);
    e.live().rings.stem->store (-1.0f);
    e.timerCallback();
    EXPECT_EQ (e.statusLabel.getRight(), right);
}
