#pragma once

#include "engine/workflows/Workflow.h"

namespace ond
{
/** Moving between the parts of the project: previous, next or new part, the part list and
    Clear. Saves the shown part into its record before another is shown. Message thread only.
*/
class PartsFlow : public Workflow
{
public:
    /** The most parts a project holds, whatever the plan allows. */
    static constexpr int maxParts = 20;

    explicit PartsFlow (const WorkflowContext&);

    /** Saves the shown part and shows part `index` (a never-used part shows empty). Refused
        with a status while a take is open or a job that writes the shown part's result runs
        (BusyFlags::blocksPartSwitch); the result of any other job of the part is dropped by
        its tag once another part is shown.
    */
    void switchToPart (int index);

    /** The next/new button: the next part, or a new one after the last once the last has
        stems. A part is only added when the switch to it would be allowed.
    */
    void nextOrNewPart();

    /** The part label's double-click: a pop-up list of the parts with a recording and the
        shown one (ticked); choosing one switches to it.
    */
    void showPartList();

    /** The Clear button: refused while a job runs, else asks, then resets the shown part
        and deletes its files.
    */
    void confirmClearPart();

private:
    /** Why the shown part cannot be left now; empty when it can. */
    juce::String switchRefusal() const;
};
} // namespace ond
