#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace ardourtest
{
/** A saved Ardour 7 session file (`<folder>/<name>.ardour`), read and changed as XML: its
    rate, the range an export covers, and the state of its first plug-in insert.
*/
class SessionFile
{
public:
    SessionFile (const juce::File& folder, const juce::String& name);

    /** Reads the file; false when it is not a session. */
    bool load();
    bool save() const;

    juce::File file() const { return folder.getChildFile (name + ".ardour"); }
    double sampleRate() const;

    /** Makes the session range, which an export covers, run from 0 to `endSample` (in place of any). */
    bool setRange (juce::int64 endSample);

    /** The session range's length in samples, or -1 when it has none. */
    juce::int64 rangeLength() const;

    /** The first insert of a plug-in of `type` ("vst3", "lv2"), or nullptr. */
    juce::XmlElement* insert (const juce::String& type) const;

    /** Switches that insert on or off. */
    bool setActive (const juce::String& type, bool active);

    /** The VST3 insert's component state ("Comp" in the preset stream Ardour keeps base64). */
    std::optional<juce::MemoryBlock> vst3Component() const;
    bool setVst3Component (const juce::MemoryBlock& state);

    /** The file holding the LV2 insert's state (`plugins/<insert>/<state dir>/state.ttl`). */
    juce::File lv2StateFile() const;

    /** The LV2 insert's state: the plug-in's state that JUCE keeps as one string property. */
    std::optional<juce::MemoryBlock> lv2State() const;
    bool setLv2State (const juce::MemoryBlock& state);

private:
    juce::XmlElement* vst3Chunk() const;
    juce::int64 ticksPerSample() const;

    juce::File folder;
    juce::String name;
    std::unique_ptr<juce::XmlElement> xml;
};
} // namespace ardourtest
