/*
 * Double-clicks go to onDoubleClick, if set; the base label handler is not called.
 */
#include "ClickLabel.h"

void ClickLabel::mouseDoubleClick (const juce::MouseEvent&)
{
    if (onDoubleClick)
        onDoubleClick();
}
