#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** "Drag into Track": clicked, it exports; dragged more than 5 pixels, it hands the file from
    `getFileToDrag` to the operating system's file drag (XDND on Linux) so that it can be dropped
    into the host's arrangement. While `getFileToDrag` has no file yet, every further move of the
    same press asks again, so a drag starts as soon as the file is there. Message thread.
*/
class DragOutButton : public juce::TextButton
{
public:
    using juce::TextButton::TextButton;

    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** Whether a drag was started from the current press. */
    bool isDragging() const noexcept { return dragging; }

    std::function<juce::File()> getFileToDrag; ///< the file to drag; an empty file offers nothing

private:
    bool dragging = false;
};
