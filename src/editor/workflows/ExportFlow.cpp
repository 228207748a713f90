/*
 * Sets up ExportFlow on the shared workflow context.
 */
#include "editor/workflows/ExportFlow.h"

namespace ond
{
ExportFlow::ExportFlow (const WorkflowContext& c) : Workflow (c) {}

void ExportFlow::exportStem() {}
juce::File ExportFlow::dragOutFile() { return {}; }
} // namespace ond
