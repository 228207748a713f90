#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ondtest
{
/** A user's hand on the window: presses what the window shows by its accessible title (as a
    screen reader or a test robot does), drags with the mouse, answers the save dialog.
    Message thread.
*/
namespace hand
{
/** The showing, enabled component under `root` whose accessible title is `title`. */
juce::Component* find (juce::Component& root, const juce::String& title);

/** Presses `c` as its accessibility handler does; false when it is hidden or disabled. */
bool press (juce::Component& c);

/** Presses the component titled `title` under `root` (a button, a toggle, a menu item);
    false when none is there to press. */
bool press (juce::Component& root, const juce::String& title);

/** Types `text` into `editor`, replacing what it held. */
void type (juce::TextEditor& editor, const juce::String& text);

/** Presses the mouse on `c`, moves it `dx`, `dy` pixels in `steps` moves, and releases it. */
void drag (juce::Component& c, int dx, int dy, int steps = 4);

/** Presses the mouse on `c` and moves it 10 pixels to the right once more. */
void pressAndMove (juce::Component& c, int movesSoFar);

/** Releases a press started by pressAndMove. */
void release (juce::Component& c);

/** The save dialog on the screen, if one is open. */
juce::FileChooserDialogBox* saveDialog();

/** Types `file`'s path into the open save dialog and presses its Save button. */
bool saveAs (const juce::File& file);
} // namespace hand
} // namespace ondtest
