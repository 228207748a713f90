#pragma once

namespace ondtest
{
/** Under X11, creates the atoms that a window manager's session has (WM_PROTOCOLS, ...).
    JUCE reads some of them only when they exist and fails on a window put on a bare Xvfb
    display without them. Call before JUCE starts; does nothing without a display.
*/
void internWindowManagerAtoms();
} // namespace ondtest
