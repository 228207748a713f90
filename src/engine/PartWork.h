#pragma once

#include "engine/LiveSession.h"
#include "engine/PartView.h"
#include "engine/workflows/AlignmentFlow.h"
#include "engine/workflows/ExportFlow.h"
#include "engine/workflows/GenerationFlow.h"
#include "engine/workflows/PartsFlow.h"
#include "engine/workflows/StemsFlow.h"

namespace ond
{
class Engine;

/** One part at work: its live state, the view as it sees it, its scope of the job runner and
    its workflows. Its jobs run whichever part is shown and whether a window is open; they
    end with it (a restore, Clear's reset of the scope, the processor's end), quietly, their
    paid jobs withdrawn. Message thread only.
*/
class PartWork
{
public:
    PartWork (Engine&, EngineHost&, int index);

    const int index;
    LiveSession live;

    /** The live state holds the part: loaded from its record when the part was first shown
        or restored. Until then the record is the part, as a project left it.
    */
    bool loaded = false;
    PartView view;
    JobRunner::Scope scope;
    WorkflowContext context;
    AlignmentFlow alignment { context };
    StemsFlow stems { context, alignment };
    GenerationFlow generation { context, stems };
    ExportFlow exporter { context, alignment };
    PartsFlow parts { context };

    JUCE_DECLARE_NON_COPYABLE (PartWork)
};
} // namespace ond
