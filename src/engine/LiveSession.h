#pragma once

#include "align/AlignCache.h"
#include "engine/BusyFlags.h"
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

/** What the header's status line of a part says. */
struct StatusLine
{
    juce::String text;
    bool busy = false;
    bool error = false;  ///< shown as "ERROR" with `text` as its tooltip
    juce::String stage;  ///< the running generation's or upgrade's step, empty until one is named
};

/** What the lower waveform view of a part shows: a file, and while in sync the live preview
    of the Shift and Stretch correction against the recording's length.
*/
struct GeneratedViewState
{
    juce::File file;       ///< drawn when it is a usable audio file
    int revision = 0;      ///< moves when the same path must be read again
    bool previewActive = false;
    double previewTotalSec = 0.001, previewShiftSec = 0.0, previewStretch = 1.0;
};

/** The live state of one part: everything its workflows produce, the flags that say what
    they are doing, the user's choices and what its window shows. A plain model with no
    components; the engine holds one per part, so it lives whether a window is open or not.
    Copied into and out of the part's record with saveLiveStateInto / loadLiveStateFrom.
    Message thread only, except the ring targets.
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
    // The user's choices for the part
    int instrumentIdx = -1;          ///< index into kInstruments, -1 none
    juce::String style { "Pop" }, prompt;
    double offsetMs = 0.0, stretch = 1.0; ///< the Shift and Stretch correction
    bool recMuted = false, genMuted = false, recAttenuated = false, genAttenuated = false;

    /** The part's preview: in sync, or the generated side chosen. The processor's own while
        the part is shown (copied here when it is left); set by the workflows otherwise.
    */
    bool inSync = false, genSelected = false;

    //==============================================================================
    // What the part's window shows
    StatusLine status;
    GeneratedViewState generatedView;
    juce::String captchaPage; ///< the check page shown over the window, empty none

    //==============================================================================
    // What the workflows are doing
    BusyFlags busy;
    juce::int64 generateStartMs = 0, upgradeStartMs = 0; ///< millisecond counter at the start
    RingTargets rings;

    //==============================================================================
    /** The chosen instrument's name, empty when none is chosen. */
    juce::String instrument() const;

    /** Copies the live fields and the choices into `s` (the fields of the part's record
        this model holds; the processor adds its recording side). Sets loadedFromSunoKnown.
    */
    void saveLiveStateInto (UiSession& s) const;

    /** Makes the live fields and choices of `s` the live state; infers loadedFromSuno from
        the aligned file names ("_S") when a restored record does not know it. Flags, ring
        targets and what the window shows are left as they are.
    */
    void loadLiveStateFrom (const UiSession& s);

    /** Back to the values of an empty part (Clear), including the per-version flags and the
        choices; the busy flags, rings and status line are left as they are.
    */
    void clearPartFields();
};
} // namespace ond
