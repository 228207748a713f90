// The LV2 bundle as a host finds it: lilv lists it under the plug-in's own URI, and its module
// loads with every symbol resolved and describes the same URI.

#include "ArdourTools.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace ardourtest;

namespace
{
const juce::File bundle (ONDALURE_LV2_BUNDLE);

/** LV2's entry point: the plug-in's descriptor, whose first member is its URI. */
using DescriptorFunction = const char* const* (*) (uint32_t);
} // namespace

TEST (Lv2Bundle, LilvListsItUnderItsOwnUri)
{
    if (! juce::File ("/usr/bin/lv2ls").existsAsFile())
        GTEST_SKIP() << "lv2ls is not installed (Debian's \"lilv-utils\" package; scripts/install-deps.sh installs it)";

    const auto run = runTool ({ "env", "LV2_PATH=" + bundle.getParentDirectory().getFullPathName(), "lv2ls" }, 30);
    ASSERT_EQ (run.exitCode, 0) << "lv2ls " << run.describe();
    EXPECT_EQ (juce::StringArray::fromLines (run.output.trim()), juce::StringArray (ONDALURE_LV2_URI));
}

TEST (Lv2Bundle, ItsModuleLoadsWithNoUndefinedSymbols)
{
    const auto module = bundle.getChildFile ("libOndalure.so");
    ASSERT_TRUE (module.existsAsFile());

    // What the loader would leave unresolved, named.
    const auto ldd = runTool ({ "ldd", "-r", module.getFullPathName() }, 30);
    EXPECT_FALSE (ldd.output.contains ("undefined symbol")) << ldd.output;
    EXPECT_FALSE (ldd.output.contains ("not found")) << ldd.output;

    // Loaded as a host loads it: every symbol bound now.
    auto* handle = dlopen (module.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (handle, nullptr) << dlerror();
    auto descriptor = reinterpret_cast<DescriptorFunction> (dlsym (handle, "lv2_descriptor"));
    ASSERT_NE (descriptor, nullptr) << "no lv2_descriptor";
    ASSERT_NE (descriptor (0), nullptr);
    EXPECT_STREQ (*descriptor (0), ONDALURE_LV2_URI);
    EXPECT_EQ (descriptor (1), nullptr) << "one plug-in in the bundle";
}
