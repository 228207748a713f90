/*
 * Implements the drag-and-type number box. A vertical drag changes the value by perPixel for each
 * pixel from its value at mouse-down, once the drag passes 2 pixels. A double-click puts a
 * TextEditor over the value line. Both paths go through snapAndLimit and setValueFromUser, so
 * onChange fires only when the value really changes. onCommit fires when a drag ends or typed text
 * is accepted. The editor is owned by a unique_ptr; on closing it is released and its deletion is
 * put off to a later message.
 */
#include "NumberDragBox.h"

#include "core/Palette.h"

#include <cmath>

namespace
{
/** `v` with `decimals` decimals; JUCE's own zero-decimal form would print as many as needed. */
juce::String formatValue (double v, int decimals)
{
    // For example, 12.5 with 0 decimals prints 13, because llround rounds halves away from zero.
    return decimals > 0 ? juce::String (v, decimals) : juce::String (std::llround (v));
}
} // namespace

NumberDragBox::NumberDragBox()
{
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
}

NumberDragBox::~NumberDragBox()
{
    // Destroying a focused editor can cause a focus loss; clearing the callback first keeps it
    // from calling commitEditor on a box that is being destroyed.
    if (editor != nullptr)
        editor->onFocusLost = nullptr;
}

double NumberDragBox::snapAndLimit (double v) const
{
    if (step > 0.0)
        v = std::round (v / step) * step; // std::round rounds halves away from zero

    // The limits are applied after snapping, so a limit that is not a multiple of step is still
    // reached exactly.
    return juce::jlimit (minValue, maxValue, v);
}

void NumberDragBox::setValueFromUser (double v)
{
    const auto previous = value;
    value = v;
    repaint();

    if (value != previous && onChange)
        onChange (value);
}

void NumberDragBox::mouseDown (const juce::MouseEvent& e)
{
    dragStartY = e.position.y;
    dragStartValue = value;
    dragging = false;
}

void NumberDragBox::mouseDrag (const juce::MouseEvent& e)
{
    // Screen y grows downwards, so dragging up gives a positive d and raises the value.
    const auto d = (double) (dragStartY - e.position.y);

    // Until the drag first passes 2 pixels, small jitter after a click changes nothing; once
    // dragging, every move counts, even back inside 2.
    if (! dragging && std::abs (d) < 2.0)
        return;

    dragging = true;
    // Measured from the value at mouse-down rather than the last step, so rounding does not add
    // up. For example, Shift with perPixel 1 dragged up 40 pixels from 0 gives 40.
    setValueFromUser (snapAndLimit (dragStartValue + d * perPixel));
}

void NumberDragBox::mouseUp (const juce::MouseEvent&)
{
    // A plain click without a drag does not commit.
    if (dragging && onCommit)
        onCommit (value);
}

void NumberDragBox::mouseDoubleClick (const juce::MouseEvent&)
{
    showEditor();
}

void NumberDragBox::showEditor()
{
    // Any editor still open is closed without committing its text.
    closeEditor();

    editor = std::make_unique<juce::TextEditor>();
    addAndMakeVisible (*editor);
    // Placed below the label and the rule at y 15.5; jmax keeps the size from going negative in a
    // very small box.
    editor->setBounds (3, 18, juce::jmax (getWidth() - 6, 0), juce::jmax (getHeight() - 16, 4) - 4);
    editor->setJustification (juce::Justification::centred);
    editor->setFont (ond::font (14.0f, 0));
    editor->setText (formatValue (value, decimals), false);
    editor->selectAll();
    editor->onReturnKey = [this] { commitEditor(); };
    editor->onEscapeKey = [this] { closeEditor(); };
    editor->onFocusLost = [this] { commitEditor(); };
    editor->grabKeyboardFocus();
    repaint();
}

void NumberDragBox::commitEditor()
{
    if (editor == nullptr)
        return;

    const auto typed = editor->getText().getDoubleValue(); // text that is not a number reads as 0
    // Closing first clears the editor's callbacks, so its coming focus loss cannot commit a second
    // time, and paint draws the formatted value again.
    closeEditor();

    setValueFromUser (snapAndLimit (typed));

    // Unlike a drag, a typed value commits even when it equals the old one.
    if (onCommit)
        onCommit (value);
}

void NumberDragBox::closeEditor()
{
    // release makes editor null at once, so a nested call finds nothing to close.
    if (auto* closing = editor.release())
    {
        closing->onReturnKey = nullptr;
        closing->onEscapeKey = nullptr;
        closing->onFocusLost = nullptr;
        removeChildComponent (closing);

        // The call may come from the editor's own callback: delete it once that event is over.
        juce::MessageManager::callAsync ([closing] { delete closing; });
    }

    repaint();
}

void NumberDragBox::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    g.setColour (ond::white (0x1f));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 8.0f);
    g.setColour (ond::white (0x38));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 8.0f, 1.0f);

    const auto lh = juce::jmin (h, 16.0f);
    g.setColour (ond::textDim);
    g.setFont (ond::font (9.5f, 0));
    g.drawText (label, juce::Rectangle<float> (6.0f, 1.0f, juce::jmax (w - 12.0f, 0.0f), juce::jmax (lh - 2.0f, 0.0f)),
                juce::Justification::centred, true);

    g.setColour (ond::white (0x47));
    // The rule under the label; the inline editor starts just below it.
    g.fillRect (10.0f, 15.5f, w - 20.0f, 1.0f);

    // While typing, the editor covers this line and shows the number instead.
    if (editor == nullptr)
    {
        g.setColour (ond::text);
        g.setFont (ond::font (14.0f, 0));
        g.drawText (formatValue (value, decimals) + suffix, juce::Rectangle<float> (0.0f, lh, w, h - lh),
                    juce::Justification::centred, true);
    }
}
