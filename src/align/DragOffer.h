#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace ond
{
/** Which file "Drag into Track" hands to the host, prepared ahead so that a drag starts at once.

    Whenever the alignment or a Shift / Stretch edit settles, the workflow stages a render of
    the stem lined up with the project start; an edit makes the staged file stale. A drag gets
    a copy of the staged file under a name of its own in the part's drag folder, which no
    clean-up deletes, because the host keeps referring to a dropped file. Without a staged file
    the last export is offered, but only when it is of the same part and the same stem.
    Message thread.
*/
class DragOffer
{
public:
    /** A stem of a part: the part index and the stem key of the align cache. */
    struct Stem
    {
        int part = -1;
        juce::String key;

        bool operator== (const Stem& other) const { return part == other.part && key == other.key; }
    };

    /** A render to stage for `stem`: makes any staged file stale and returns the ticket and the
        file that the render writes (in `stagingDir`, named "drag_" + a number that no other
        staging of this process used and no existing file has + ".wav"). */
    struct Staging
    {
        int ticket = 0;
        juce::File file;
    };

    Staging stage (const Stem& stem, const juce::File& stagingDir);

    /** The staging render `s` ended. A stale or failed one deletes its file; the current one
        makes its file the staged file. */
    void staged (const Staging& s, bool ok);

    /** An edit started: the staged file no longer matches what is shown. */
    void invalidate();

    /** The staged file (empty when none); the clean-up of transient files keeps it. */
    juce::File stagedFile() const { return ready; }

    /** Whether a staging render for the current state is on its way. */
    bool isStaging() const { return stagingTicket != 0; }

    /** An export of `stem` was written to `file`. */
    void exported (const Stem& stem, const juce::File& file);

    /** The file to drag for `stem`: a fresh copy of the staged file named `name` (made unique)
        in `dragDir`, else the last export when it is of the same stem and still exists, else
        an empty file (nothing to drag yet). */
    juce::File offer (const Stem& stem, const juce::File& dragDir, const juce::String& name);

private:
    int nextTicket = 1;
    int stagingTicket = 0;
    Stem stagingStem, readyStem;
    juce::File ready;
    Stem exportStem;
    juce::File exportFile;
};
} // namespace ond
