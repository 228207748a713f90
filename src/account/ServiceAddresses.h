#pragma once

#include <juce_core/juce_core.h>

namespace ond
{
/** Where the plug-in finds its outside services: the account service and the page of
    its remote configuration. The built-in addresses come from the build (CMake options
    ONDALURE_SERVICE_URL and ONDALURE_CONFIG_URL); tests hand in their own.
*/
struct ServiceAddresses
{
    juce::String service { ONDALURE_SERVICE_URL };
    juce::URL configPage { juce::String (ONDALURE_CONFIG_URL) };
};
} // namespace ond
