#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <utility>

namespace ond
{
/** A JSON object built from key/value pairs, in the given order. Any thread. */
inline juce::var jsonObject (std::initializer_list<std::pair<const char*, juce::var>> members)
{
    auto object = std::make_unique<juce::DynamicObject>();

    for (const auto& [key, value] : members)
        object->setProperty (key, value);

    return object.release();
}
} // namespace ond
