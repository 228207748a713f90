/*
 * Turns a press into either a click or an external file drag. Moving more than 5 px calls
 * tryToStartDrag, which either hands the file to the operating system's drag or sets
 * waitingForFile and retries from the timer until the file exists. mouseUp then withholds the
 * click from any press that became a drag or waited for one.
 */
#include "DragOutButton.h"

namespace
{
// Retry interval while a held press waits for its file to appear, so the drag can start even with
// the pointer held still.
constexpr int askAgainMs = 50;
}

void DragOutButton::mouseDown (const juce::MouseEvent& e)
{
    waitingForFile = false;
    juce::TextButton::mouseDown (e);
}

void DragOutButton::mouseDrag (const juce::MouseEvent& e)
{
    juce::TextButton::mouseDrag (e);

    // The distance is rounded before the test, so a 5.4 px move rounds to 5 and stays a click,
    // while 5.6 rounds to 6 and starts the drag.
    if (dragging || juce::roundToInt (e.getDistanceFromDragStart()) <= 5)
        return;

    tryToStartDrag();
}

void DragOutButton::tryToStartDrag()
{
    const auto file = getFileToDrag != nullptr ? getFileToDrag() : juce::File();

    if (! file.existsAsFile())
    {
        waitingForFile = true;

        if (! isTimerRunning())
            startTimer (askAgainMs);

        return;
    }

    waitingForFile = false;
    stopTimer();
    dragging = true;
    juce::DragAndDropContainer::performExternalDragDropOfFiles (
        { file.getFullPathName() }, false, this,
        [safe = juce::Component::SafePointer<DragOutButton> (this)]
        {
            // The drag's completion callback is guarded by a SafePointer, so it does nothing if
            // the button has been deleted by then.
            if (safe != nullptr)
                safe->dragging = false;
        });
}

void DragOutButton::timerCallback()
{
    if (waitingForFile && ! dragging)
        tryToStartDrag();
    else
        stopTimer();
}

void DragOutButton::mouseUp (const juce::MouseEvent& e)
{
    const auto dragged = dragging || waitingForFile;
    dragging = false;
    waitingForFile = false;
    stopTimer();

    // A press that became a drag is no click; Button::mouseUp would click.
    if (! dragged)
        juce::TextButton::mouseUp (e);
    else
        setState (juce::Button::buttonNormal);
}
