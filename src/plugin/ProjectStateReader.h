#pragma once

#include "UiSession.h"

#include <vector>

namespace ond
{
/** Reads a saved project state blob (see writeProjectState) from the host's memory.

    A hostile or corrupt blob is harmless: nothing is read beyond its end, an entry never
    costs more memory than the blob itself, embedded files are only ever written inside
    the instance folder (entries whose path is absolute, climbs out or passes through a
    link are skipped), and a file is replaced only through a complete temporary copy.
    Message thread (state restore).
*/
class ProjectStateReader
{
public:
    /** Checks the tag and parses the document. False (and nothing to restore) for a wrong
        tag, a document not in the plain form the writer produces (too deep, comments,
        document types, malformed references), unparsable XML, or a root other than
        "OndalureState".
    */
    bool open (const void* data, size_t size);

    /** The saved instance identifier; empty when missing or not a plain folder name. */
    juce::String instanceId() const;

    /** Writes the embedded files into `dir`. A file whose size already equals its entry's is
        left alone; an entry that carries no bytes, or fewer than it declares (a blob cut
        short), keeps the existing file.
    */
    void restoreFiles (const juce::File& dir);

    /** The saved parts (at most 20), paths resolved against `dir`; empty when none. */
    std::vector<UiSession> readParts (const juce::File& dir) const;

    /** The saved current part index, unclamped; 0 when missing. */
    int currentPartIdx() const;

    /** The file an entry path names inside `dir`, or none when writing there could reach
        outside it (an absolute path, a ".." step, or a link on the way).
    */
    static std::optional<juce::File> entryTarget (const juce::String& path, const juce::File& dir);

private:
    const char* blob = nullptr;
    size_t blobSize = 0;
    size_t filesOffset = 0;
    std::unique_ptr<juce::XmlElement> root;
};
} // namespace ond
