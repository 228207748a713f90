#pragma once

#include "UiSession.h"

namespace ond
{
/** The "Part" element of the saved state: one UiSession as XML attributes.

    Paths inside `dir` (the instance folder) are stored relative to it, others absolute.
    Message thread (any thread that owns the values).
*/
struct PartXml
{
    /** A new "Part" element holding every saved field of `part`, in the saved order. */
    static std::unique_ptr<juce::XmlElement> write (const UiSession& part, const juce::File& dir);

    /** The record stored in `element`; a missing attribute keeps the field's default. */
    static UiSession read (const juce::XmlElement& element, const juce::File& dir);
};
} // namespace ond
