#pragma once

#include "editor/workflows/Workflow.h"

namespace ond
{
/** Hands the aligned stem to the user: "Drag into Track" renders it for an operating-system
    drag into the host, a click exports it to a chosen file. Message thread only.
*/
class ExportFlow : public Workflow
{
public:
    explicit ExportFlow (const WorkflowContext&);

    /** The drag-out button's click: asks for a file and renders the stem there. */
    void exportStem();

    /** The drag-out button's file: renders the stem for a drag; empty when there is none. */
    juce::File dragOutFile();
};
} // namespace ond
