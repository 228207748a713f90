#pragma once

#include "FakeProcessorLink.h"
#include "TestEnvironment.h"
#include "editor/PluginEditor.h"

#include <gtest/gtest.h>

namespace ondtest
{
/** Renders `area` of `c` (all of it when empty) into the snapshot folder as `name`.png for a
    person to look at, and returns the picture. */
juce::Image snapshot (juce::Component& c, const juce::String& name, juce::Rectangle<int> area = {});

/** A processor and its window, built on a FakeLink. */
class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override { makeEditor(); }

    void makeEditor()
    {
        editor.reset();
        auto fake = std::make_unique<FakeLink> (processor);
        link = fake.get();
        editor = std::make_unique<OndalureAudioProcessorEditor> (processor, std::move (fake));
    }

    /** Writes a usable recording (a short WAV larger than 2048 bytes) as the current part's file. */
    void giveUsableRecording();

    OndalureAudioProcessor processor { ondtest::offlineAddresses() };
    FakeLink* link = nullptr;
    std::unique_ptr<OndalureAudioProcessorEditor> editor;
};
} // namespace ondtest
