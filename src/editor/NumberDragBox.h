#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** A number changed by dragging up or down, or typed after a double-click. The value snaps to
    `step` and stays within `minValue`...`maxValue`. Message thread only.
*/
class NumberDragBox : public juce::Component
{
public:
    NumberDragBox();
    ~NumberDragBox() override;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    /** Sets the value snapped and limited; onChange runs when it changed. */
    void setValue (double v) { setValueFromUser (snapAndLimit (v)); }

    /** The inline editor while a value is being typed, else null. */
    juce::TextEditor* getEditor() const noexcept { return editor.get(); }

    std::function<void (double)> onCommit; ///< a drag ended or a typed value was accepted
    std::function<void (double)> onChange; ///< the value changed
    juce::String label;
    juce::String suffix;
    double value = 0.0;
    double minValue = 0.0;
    double maxValue = 1.0;
    double step = 0.001; ///< snapping step; 0 or less: no snapping
    double perPixel = 0.001;
    int decimals = 3;
    float dragStartY = 0.0f;
    double dragStartValue = 0.0;
    bool dragging = false;

private:
    void showEditor();
    void commitEditor();
    void closeEditor();

    /** Snaps `v` to the step (halves away from zero) and limits it to the range. */
    double snapAndLimit (double v) const;

    /** Stores `v`, repaints and calls onChange when it differs from the previous value. */
    void setValueFromUser (double v);

    std::unique_ptr<juce::TextEditor> editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NumberDragBox)
};
