#pragma once

namespace ond::audiolimits
{
/** What a file the plug-in decodes may declare. */
constexpr int maxChannels = 8;
constexpr double minRate = 8000.0;
constexpr double maxRate = 384000.0;
constexpr double maxSeconds = 4.0 * 3600.0;
} // namespace ond::audiolimits
