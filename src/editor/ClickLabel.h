#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A label that reports double-clicks instead of starting its own text editing. */
class ClickLabel : public juce::Label
{
public:
    void mouseDoubleClick (const juce::MouseEvent&) override;

    std::function<void()> onDoubleClick;
};
