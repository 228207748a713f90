#include "engine/PartWork.h"

#include "engine/Engine.h"
#include "plugin/PluginProcessor.h"

namespace ond
{
PartWork::PartWork (Engine& engine, OndalureAudioProcessor& processor, int i)
    : index (i),
      view (engine, live, i),
      scope (processor.jobRunner, [this] (const juce::String& text) { view.setError (text); }),
      context { processor, view, live, scope, engine }
{
}
} // namespace ond
