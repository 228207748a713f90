#pragma once

#include "UiSession.h"

namespace ond
{
/** Makes a part's aligned stem and its Shift / Stretch render again from their source when
    they are missing: a project carries only the source, so on another machine (or after the
    files were cleaned away) the part has nothing to play until they are made again. Writes
    only the part record's own names, and only inside `alignedFolder`; each file appears whole
    (rendered beside it, then moved in). Calls are serialised, so a second call for the same
    part finds the files made. Returns the file the host plays for the part: the Shift /
    Stretch render when it is there, else the aligned stem, else none.
    Blocking; worker thread.
*/
juce::File recreateAlignedStems (const UiSession& part, const juce::File& alignedFolder);

/** Whether recreateAlignedStems would make a file for `part`: a named aligned stem or render
    is missing and its source is there. Any thread. */
bool alignedStemsMissing (const UiSession& part);
} // namespace ond
