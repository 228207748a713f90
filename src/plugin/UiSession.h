#pragma once

#include <juce_core/juce_core.h>

namespace ond
{
/** The record of one part (one take and everything derived from it).

    A plain value, copied freely; the editor writes it, the state code saves it. All
    paths are absolute in memory; an empty path means "no file". Fields without a note
    are saved under their own name (see ProjectState).
*/
struct UiSession
{
    bool valid = false;
    juce::StringArray generatedVersions;
    juce::File loadedStemFile;
    juce::File alignedStemFile;
    juce::File alignAdjustedFile;
    juce::File alignSource;
    juce::File bottomFile;
    juce::String loadedStemInstrument;
    bool loadedFromSuno = false;
    bool loadedFromSunoKnown = false; ///< not saved: false in a restored record
    juce::StringArray stemClips;
    juce::StringArray stemNames;
    juce::StringArray stemIds;
    int loadedStemVersion = -1;
    int activeVersion = 0;
    int genSource = 0; ///< 0 nothing loaded, 3 a stem is loaded into the lower view
    double alignStartSec = 0.0;
    double alignLenSec = 0.0;
    double offsetMs = 0.0;
    double stretch = 1.0;
    double alignLeadSilence = 0.0;
    double verRegionStart[2] { -1.0, -1.0 };
    double verRegionEnd[2] { -1.0, -1.0 };
    double verLeadSilence[2] { 0.0, 0.0 };
    bool verFellBack[2] { false, false };
    bool inSync = false;
    bool genSelected = false;
    int instrumentIdx = -1;
    juce::String style;
    juce::String prompt;
    juce::File recordingFile;
    double recStartSec = 0.0;
    double recStartPpq = 0.0;
    int recStartTsNum = 4;
    bool recStartValid = false;
    bool hasRec = false;
    juce::StringArray genIds;
    juce::StringArray stemCacheKeys;
    juce::StringArray stemCacheVals;
    juce::StringArray alignCacheKeys;
    juce::StringArray alignCacheAligned;
    juce::StringArray alignCacheAdjusted;
    juce::StringArray alignCacheSource;
    juce::StringArray alignCacheNums;
    bool recMuted = false;      ///< not saved
    bool genMuted = false;      ///< not saved
    bool recAttenuated = false; ///< not saved
    bool genAttenuated = false; ///< not saved
};
} // namespace ond
