/*
 * Creates the plug-in's editor without showing it and checks its 1080 by 700 size, destroying the
 * editor before releasing the plug-in's resources.
 */
#include "PluginHost.h"

#include <gtest/gtest.h>

using namespace hosttest;

TEST (HostEditor, TheWindowOpensAtItsFixedSize)
{
    auto plugin = loadPlugin (48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->hasEditor());

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 1080);
    EXPECT_EQ (editor->getHeight(), 700);

    editor.reset();
    plugin->releaseResources();
}
