#pragma once

#include "editor/workflows/Workflow.h"

namespace ond
{
/** Moving between the parts of the project: previous, next or new part, the part list and
    Clear. Saves the shown part into its record before another is shown. Message thread only.
*/
class PartsFlow : public Workflow
{
public:
    explicit PartsFlow (const WorkflowContext&);

    /** Saves the shown part and shows part `index`. */
    void switchToPart (int index);

    /** The next/new button: the next part, or a new one after the last. */
    void nextOrNewPart();

    /** The part label's double-click: a pop-up list of the parts. */
    void showPartList();

    /** The Clear button: asks, then resets the shown part and deletes its files. */
    void confirmClearPart();
};
} // namespace ond
