/*
 * Drives a component tree the way a user's hand would: components are found depth-first by
 * accessible title among those showing and enabled, pressed through their accessibility press
 * action, and dragged with mouse events built here and delivered straight to the component rather
 * than through the desktop. saveAs works on whichever FileChooserDialogBox is showing among the
 * top-level windows: it points the dialog's browser at the target folder and name, then presses
 * the dialog's control titled Save. All of it runs on the message thread.
 */
#include "RoadHand.h"

namespace ondtest::hand
{
namespace
{
// The left button is held only when `down` is true, so a mouse-up carries no button. The
// mouse-down position is `downAt`, which lets the component measure a drag from the press point.
// Event and originator are both `c`, with a click count of 1.
juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> at, juce::Point<float> downAt, bool down)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), at,
             down ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys(),
             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, downAt, now, 1, false };
}

// Returns `root` itself when it matches, otherwise the first match in child order. Unlike find, it
// also searches hidden and disabled components.
template <typename Type>
Type* findOfType (juce::Component& root)
{
    if (auto* found = dynamic_cast<Type*> (&root))
        return found;

    for (auto* child : root.getChildren())
        if (auto* found = findOfType<Type> (*child))
            return found;

    return nullptr;
}
} // namespace

juce::Component* find (juce::Component& root, const juce::String& title)
{
    // A hidden or disabled component hides its whole subtree, so none of its children can be
    // found.
    if (! root.isShowing() || ! root.isEnabled())
        return nullptr;

    // The title must match exactly; with duplicates, the first one in depth-first order wins.
    if (auto* handler = root.getAccessibilityHandler(); handler != nullptr && handler->getTitle() == title)
        return &root;

    for (auto* child : root.getChildren())
        if (auto* found = find (*child, title))
            return found;

    return nullptr;
}

bool press (juce::Component& c)
{
    // A hidden or disabled component gets no handler and yields false, as does a handler without a
    // press action.
    auto* handler = c.isShowing() && c.isEnabled() ? c.getAccessibilityHandler() : nullptr;
    return handler != nullptr && handler->getActions().invoke (juce::AccessibilityActionType::press);
}

bool press (juce::Component& root, const juce::String& title)
{
    auto* c = find (root, title);
    return c != nullptr && press (*c);
}

void type (juce::TextEditor& editor, const juce::String& text)
{
    editor.selectAll();
    editor.insertTextAtCaret (text);
}

void drag (juce::Component& c, int dx, int dy, int steps)
{
    // The moves are evenly spaced and the release lands on the final point. For example, dx 0, dy
    // -20 and 4 steps drag to -5, -10, -15 and -20. With steps 0 only the press and release are
    // sent.
    const auto start = c.getLocalBounds().getCentre().toFloat();
    c.mouseDown (mouseAt (c, start, start, true));

    for (int i = 1; i <= steps; ++i)
        c.mouseDrag (mouseAt (c, start + juce::Point<float> ((float) dx, (float) dy) * ((float) i / (float) steps), start, true));

    c.mouseUp (mouseAt (c, start + juce::Point<float> ((float) dx, (float) dy), start, false));
}

void pressAndMove (juce::Component& c, int movesSoFar)
{
    const auto start = c.getLocalBounds().getCentre().toFloat();

    if (movesSoFar == 0)
        c.mouseDown (mouseAt (c, start, start, true));

    // Each call puts the mouse 10·(movesSoFar+1) pixels right of the centre, so the caller must
    // count its own calls. For example, movesSoFar 2 gives +30. Only the first call presses.
    c.mouseDrag (mouseAt (c, start + juce::Point<float> (10.0f * (float) (movesSoFar + 1), 0.0f), start, true));
}

void release (juce::Component& c)
{
    const auto start = c.getLocalBounds().getCentre().toFloat();
    // The release lands at the centre, not where the last move left the mouse.
    c.mouseUp (mouseAt (c, start, start, false));
}

juce::FileChooserDialogBox* saveDialog()
{
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            if (box->isShowing())
                return box;

    return nullptr;
}

bool saveAs (const juce::File& file)
{
    auto* box = saveDialog();
    auto* browser = box != nullptr ? findOfType<juce::FileBrowserComponent> (*box) : nullptr;

    if (browser == nullptr)
        return false;

    // Returns false when no dialog or browser is showing; otherwise the result is whether Save
    // could be pressed.
    browser->setRoot (file.getParentDirectory());
    browser->setFileName (file.getFileName());
    return press (*box, "Save");
}
} // namespace ondtest::hand
