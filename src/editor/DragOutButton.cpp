#include "DragOutButton.h"

void DragOutButton::mouseDrag (const juce::MouseEvent& e)
{
    juce::TextButton::mouseDrag (e);

    if (dragging || juce::roundToInt (e.getDistanceFromDragStart()) <= 5)
        return;

    const auto file = getFileToDrag != nullptr ? getFileToDrag() : juce::File();
    if (! file.existsAsFile())
        return;

    dragging = true;
    juce::DragAndDropContainer::performExternalDragDropOfFiles (
        { file.getFullPathName() }, false, this,
        [safe = juce::Component::SafePointer<DragOutButton> (this)]
        {
            if (safe != nullptr)
                safe->dragging = false;
        });
}

void DragOutButton::mouseUp (const juce::MouseEvent& e)
{
    const auto dragged = dragging;
    dragging = false;

    // A press that started a drag is no click; Button::mouseUp would click.
    if (! dragged)
        juce::TextButton::mouseUp (e);
    else
        setState (juce::Button::buttonNormal);
}
