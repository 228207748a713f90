#pragma once

#include <juce_core/juce_core.h>

namespace ond
{
/** The aligner's diagnostic log, <user cache>/Ondalure/align.log. */
juce::File alignLogFile();

/** Appends "<time>  <line>" with a CR LF ending to the aligner's log.

    Problems with the log file are ignored: the program never reads it. Any thread; lines of
    concurrent callers may interleave.
*/
void alog (const juce::String& line);
} // namespace ond
