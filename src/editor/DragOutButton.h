#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** "Drag into Track": clicked, it exports; dragged, it hands the file from `fileProvider` to the
    host. The export and drag code comes with the export workflow; the editor wires both callbacks.
*/
class DragOutButton : public juce::TextButton
{
public:
    using juce::TextButton::TextButton;

    std::function<juce::File()> fileProvider;
};
