/*
 * Builds one part's work state, routing its job scope's errors to the part's view.
 */
#include "engine/PartWork.h"

#include "engine/Engine.h"
#include "engine/EngineHost.h"
#include "playback/StemPlayer.h"

namespace ond
{
// Header member order guarantees view and scope exist before context binds them.
PartWork::PartWork (Engine& engine, EngineHost& host, int i)
    : index (i),
      view (engine, live, i),
      scope (host.partJobs(), [this] (const juce::String& text) { view.setError (text); }),
      context { host, view, live, scope, engine }
{
}
} // namespace ond
