/*
 * Sets up StemsFlow with the alignment workflow that receives the stems it shows.
 */
#include "editor/workflows/StemsFlow.h"

namespace ond
{
StemsFlow::StemsFlow (const WorkflowContext& c, StemAlignment& a) : Workflow (c), alignment (a) {}

void StemsFlow::onUpgradeQuality() {}
void StemsFlow::onTranspose() {}
void StemsFlow::playProcessVersion (int, bool) {}
void StemsFlow::loadVersionInstrument (int, const juce::String&) {}
} // namespace ond
