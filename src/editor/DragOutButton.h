#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** "Drag into Track": clicked, it exports; dragged more than 5 pixels, it hands the file from
    `getFileToDrag` to the operating system's file drag (XDND on Linux) so that it can be dropped
    into the host's arrangement. While `getFileToDrag` has no file yet (its render is on its way),
    the button asks again on every move and every 50 ms while it is held, so the drag starts as
    soon as the file is there, even with the pointer held still. Message thread.
*/
class DragOutButton : public juce::TextButton,
                      private juce::Timer
{
public:
    using juce::TextButton::TextButton;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** Whether a drag was started from the current press. */
    bool isDragging() const noexcept { return dragging; }

    std::function<juce::File()> getFileToDrag; ///< the file to drag; an empty file offers nothing

private:
    void timerCallback() override;

    /** Starts the drag when there is a file to drag; otherwise keeps asking while held. */
    void tryToStartDrag();

    bool dragging = false;
    bool waitingForFile = false; ///< the press became a drag gesture before its file was ready
};
