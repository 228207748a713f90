#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The prompt that offers to align a loaded stem automatically (true) or just preview it (false).
    No workflow shows it yet; its question and buttons come with the alignment workflow.
*/
class AlignPromptOverlay : public juce::Component
{
public:
    std::function<void (bool autoAlign)> onChoice;
};
