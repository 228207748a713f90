#include "DragOffer.h"

namespace ond
{
DragOffer::Staging DragOffer::stage (const Stem& stem, const juce::File& stagingDir)
{
    invalidate();
    stagingTicket = nextTicket++;
    stagingStem = stem;

    // Named apart from every other staging of this process: a render that a closed window
    // left running still writes its own file, never the file of a newer window.
    static std::atomic<juce::int64> serial { 0 };
    juce::File file;

    do
        file = stagingDir.getChildFile ("drag_" + juce::String (++serial) + ".wav");
    while (file.exists());

    return { stagingTicket, file };
}

void DragOffer::staged (const Staging& s, bool ok)
{
    const auto current = s.ticket == stagingTicket;

    if (current)
        stagingTicket = 0;

    if (! current || ! ok)
    {
        s.file.deleteFile();
        return;
    }

    ready = s.file;
    readyStem = stagingStem;
}

void DragOffer::invalidate()
{
    ready.deleteFile();
    ready = juce::File();
    readyStem = {};
    stagingTicket = 0;
}

void DragOffer::exported (const Stem& stem, const juce::File& file)
{
    exportStem = stem;
    exportFile = file;
}

juce::File DragOffer::offer (const Stem& stem, const juce::File& dragDir, const juce::String& name)
{
    if (ready.existsAsFile() && readyStem == stem)
    {
        const auto target = dragDir.getNonexistentChildFile (juce::File::createLegalFileName (name)
                                                                 .upToLastOccurrenceOf (".wav", false, true),
                                                             ".wav", true);
        // The size is checked once the copy is closed: a full disk shows only in its last write.
        if (ready.copyFileTo (target) && target.getSize() == ready.getSize())
            return target;

        target.deleteFile();
    }

    if (exportStem == stem && exportFile.existsAsFile())
        return exportFile;

    return {};
}
} // namespace ond
