#pragma once

#include "../StateBlob.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace hosttest
{
/** Points the plug-in's data folder at `folder` for as long as it lives: another "machine". */
struct ScopedDataHome
{
    explicit ScopedDataHome (const juce::File& folder)
        : previous (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {}))
    {
        setenv ("XDG_DATA_HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedDataHome() { setenv ("XDG_DATA_HOME", previous.toRawUTF8(), 1); }

    juce::String previous;
};

/** The instance folder of `instanceId` under the data home `dataHome`. */
inline juce::File instanceFolder (const juce::File& dataHome, const juce::String& instanceId)
{
    return dataHome.getChildFile ("Ondalure/inst").getChildFile (instanceId);
}

/** The host's saved form of a plug-in state: its component state, base64 in XML. */
inline juce::MemoryBlock hostStateFor (const juce::MemoryBlock& componentState)
{
    juce::XmlElement xml ("VST3PluginState");
    xml.createNewChildElement ("IComponent")->addTextElement (componentState.toBase64Encoding());
    juce::MemoryBlock out;
    juce::AudioProcessor::copyXmlToBinary (xml, out);
    return out;
}

/** The plug-in's own state inside a host's saved form. */
inline ondtest::StateBlob pluginStateIn (const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock component;
    auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());

    if (xml == nullptr || xml->getChildByName ("IComponent") == nullptr
        || ! component.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText()))
    {
        ADD_FAILURE() << "no component state";
        return {};
    }

    bool ok = false;
    auto blob = ondtest::StateBlob::parse (component, ok);
    EXPECT_TRUE (ok);
    return blob;
}
/** The plug-in's state as the host saves it now, as XML. */
inline std::unique_ptr<juce::XmlElement> savedState (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    return juce::parseXML (pluginStateIn (state).xml);
}

/** Part `n` of the plug-in's state as the host saves it now (null when there is none). */
inline std::unique_ptr<juce::XmlElement> savedPart (juce::AudioPluginInstance& plugin, int n)
{
    const auto root = savedState (plugin);
    const auto* parts = root != nullptr ? root->getChildByName ("Parts") : nullptr;
    const auto* part = parts != nullptr ? parts->getChildElement (n) : nullptr;
    return part != nullptr ? std::make_unique<juce::XmlElement> (*part) : nullptr;
}

/** The stem the host plays for the part: its Shift and Stretch render, else its alignment. */
inline juce::File playedStem (const juce::XmlElement& part, const juce::File& folder)
{
    for (const auto* name : { "alignAdjustedFile", "alignedStemFile" })
        if (const auto path = part.getStringAttribute (name); path.isNotEmpty())
            if (const auto file = folder.getChildFile (path); file.existsAsFile())
                return file;

    return {};
}

} // namespace hosttest
