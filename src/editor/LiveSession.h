#pragma once

#include "align/AlignCache.h"
#include "editor/BusyFlags.h"
#include "plugin/UiSession.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <map>
#include <memory>

namespace ond
{
/** Targets of the two header progress rings ("G" generation, "S" Max-quality stem); a
    negative value hides a ring. Shared with the jobs that drive them: a worker stores into
    its copy of the pointer, the window's timer reads it. Any thread.
*/
struct RingTargets
{
    using Target = std::shared_ptr<std::atomic<float>>;

    Target generate = std::make_shared<std::atomic<float>> (-1.0f);
    Target stem = std::make_shared<std::atomic<float>> (-1.0f);
};

/** The live state of the part the window shows: everything its workflows produce and the
    flags that say what they are doing. A plain model with no components; the window owns
    it, so it lives as long as the window. Copied into and out of the part's record with
    saveLiveStateInto / loadLiveStateFrom. Message thread only, except the ring targets.
*/
class LiveSession
{
public:
    //==============================================================================
    // Versions of the take (generation)
    juce::StringArray generatedVersions;  ///< per version slot: the version's name
    juce::StringArray genIds;             ///< per version slot: the generation service's clip id
    int activeVersion = 0;                ///< the version slot last chosen
    int serverVersionIndex[2] { -1, -1 }; ///< per slot: the server's version number, -1 unset
    juce::var generationClips;            ///< the "clips" of the status answer of the last delivered version
    bool versionReady[2] {};              ///< per slot: delivered and its stems prepared
    bool versionSeen[2] {};               ///< per slot: a stem of it was loaded by the user

    //==============================================================================
    // The stem shown on the generated side
    juce::File loadedStemFile;
    juce::String loadedStemInstrument;
    int loadedStemVersion = -1;  ///< version slot of the loaded stem, -1 none
    bool loadedFromSuno = false; ///< the shown stem is the Max-quality one
    int genSource = 0;           ///< 0 no stem shown, 3 a stem of loadedStemVersion

    //==============================================================================
    // Stems of the versions: parallel lists of the generation service's stems, and the
    // downloaded stem files by stem key ("0|L|Drums")
    juce::StringArray stemClips, stemNames, stemIds;
    std::map<juce::String, juce::String> stemCacheMap;

    //==============================================================================
    // Alignment of the shown stem (paths as text; empty = none)
    juce::String alignedStemFile, alignAdjustedFile, alignSource, bottomFile;
    double alignStartSec = 0.0, alignLenSec = 0.0, alignLeadSilence = 0.0;
    bool renderPending = false; ///< a re-render was asked for while one was in flight

    /** Per version slot: the crop region the stem server reported (-1 unknown). */
    double verRegionStart[2] { -1.0, -1.0 }, verRegionEnd[2] { -1.0, -1.0 }, verLeadSilence[2] {};
    bool verFellBack[2] {};

    /** Every alignment made in this part, by stem key. */
    AlignCache alignCache;

    //==============================================================================
    // What the workflows are doing
    BusyFlags busy;
    juce::int64 generateStartMs = 0, upgradeStartMs = 0; ///< millisecond counter at the start
    RingTargets rings;

    //==============================================================================
    /** Copies the live fields into `s` (the fields of the part's record this model holds;
        the window adds its controls and the processor's recording side). Sets
        loadedFromSunoKnown.
    */
    void saveLiveStateInto (UiSession& s) const;

    /** Makes the live fields of `s` the live state; infers loadedFromSuno from the aligned
        file names ("_S") when a restored record does not know it. Flags and ring targets
        are left as they are.
    */
    void loadLiveStateFrom (const UiSession& s);

    /** Back to the values of an empty part (clearLiveState), including the per-version flags;
        the busy flags and rings are left as they are.
    */
    void clearPartFields();
};
} // namespace ond
