/*
 * Sets up PartsFlow, which moves between the project's parts, on the shared workflow context.
 */
#include "editor/workflows/PartsFlow.h"

namespace ond
{
PartsFlow::PartsFlow (const WorkflowContext& c) : Workflow (c) {}

void PartsFlow::switchToPart (int) {}
void PartsFlow::nextOrNewPart() {}
void PartsFlow::showPartList() {}
void PartsFlow::confirmClearPart() {}
} // namespace ond
