// Which step the user may take next, and the colours that show the chosen version.

#include "PluginEditor.h"

#include "core/Palette.h"
#include "core/StemKey.h"

namespace
{
void setLook (juce::TextButton& b, bool selected)
{
    // Selected buttons get the light fill with dark accent text, and unselected ones the dim fill
    // with normal text. Both text colour ids are set, so the look does not depend on the button's
    // toggle state.
    b.setColour (juce::TextButton::buttonColourId, ond::white (selected ? 0xeb : 0x29));
    b.setColour (juce::TextButton::textColourOffId, selected ? ond::accentDk : ond::text);
    b.setColour (juce::TextButton::textColourOnId, selected ? ond::accentDk : ond::text);
    b.repaint();
}

/** Whether `map` has an entry whose key starts with `prefix` and whose file (picked by `path`) exists. */
template <typename Map, typename PathOf>
bool hasFileWithPrefix (const Map& map, const juce::String& prefix, PathOf path)
{
    // Any entry whose key has the prefix and whose path names an existing file ends the search; an
    // empty path is rejected before the disk is checked.
    for (const auto& [key, entry] : map)
    {
        const auto file = path (entry);
        if (key.startsWith (prefix) && file.isNotEmpty() && juce::File (file).existsAsFile())
            return true;
    }

    return false;
}
} // namespace

void OndalureAudioProcessorEditor::updateFlowGating()
{
    const bool loggedIn = processor.signedIn();
    const bool confirmed = processor.serviceConfirmed();
    const bool busy = live().busy.blocksSteps();
    const bool ready = stemReady();
    const auto account = link->getAccount();

    // families holds the distinct instrument families the account allows; transpose is enabled
    // only when there are at least two.
    juce::StringArray families;
    for (int i = 0; i < (int) ond::kInstruments.size(); ++i)
        if (account.instruments.contains (ond::instrumentFamily (i)))
            families.addIfNotAlreadyThere (ond::instrumentFamily (i));

    // Generate needs sign-in and a confirmed service but no ready stem. Upgrade additionally needs
    // a ready stem and the account's sunoStem flag. Clear only waits for the window to be idle.
    generateButton.setEnabled (loggedIn && confirmed && ! busy);
    upgradeButton.setEnabled (loggedIn && confirmed && ! busy && ready && account.sunoStem);
    useVersion1Button.setEnabled (loggedIn && ! busy && versionUsable (0));
    useVersion2Button.setEnabled (loggedIn && ! busy && versionUsable (1));
    transposeButton.setEnabled (loggedIn && ! busy && ready && families.size() >= 2);
    dragOutButton.setEnabled (loggedIn && ! busy && ready);
    clearButton.setEnabled (! busy);
    // Record stays enabled while recording or armed, even when signed out, so the running take can
    // still be stopped. Otherwise it needs sign-in and no usable recording yet.
    recordButton.setEnabled (link->isRecording() || link->isArmed() || (loggedIn && ! hasUsableRecording()));
}

bool OndalureAudioProcessorEditor::versionUsable (int slot) const
{
    // Slots outside versionReady are reported unusable rather than indexed.
    if (slot < 0 || slot >= (int) std::size (live().versionReady))
        return false;

    if (live().versionReady[slot])
        return true;

    // A slot not yet marked ready still counts as usable when a cached stem or aligned file under
    // its key prefix exists on disk.
    const auto prefix = ond::stemKeyPrefix (slot, true);
    return hasFileWithPrefix (live().stemCacheMap, prefix, [] (const juce::String& path) { return path; })
           || hasFileWithPrefix (live().alignCache, prefix, [] (const ond::AlignState& s) { return s.aligned; });
}

void OndalureAudioProcessorEditor::refreshSelectionVisuals()
{
    const bool sync = processor.previewInSync();
    // genActive means the generated track alone is previewing (source 1); in sync mode both cards
    // count as active.
    const bool genActive = ! sync && processor.previewSource() == 1;
    const auto v = live().loadedStemVersion >= 0 ? live().loadedStemVersion : live().activeVersion;

    setLook (useVersion1Button, sync && ! live().loadedFromSuno && v == 0);
    setLook (useVersion2Button, sync && ! live().loadedFromSuno && v == 1);
    setLook (upgradeButton, sync && live().loadedFromSuno);
    setLook (transposeButton, false);

    // The orange colours apply when the loaded audio carries the same flag that selects the
    // upgrade button. They also need either the synced preview, or the generated card playing
    // alone with genSource 3, which paintCaptions labels "Stem audio".
    const bool suno = live().loadedFromSuno && (sync || (live().genSource == 3 && genActive));
    genWave.waveColour = suno ? juce::Colour (0xFFFFA64D) : ond::accent;
    genWave.previewColour = suno ? juce::Colour (0xFFE8741A) : juce::Colour (0xFF1F4FD6);
    genWave.repaint();

    updatePartLabel();
    updateFlowGating();
}
