#pragma once

#include "account/AuthInfo.h"
#include "plugin/JobRunner.h"
#include "plugin/UiSession.h"
#include "stems/StemJobHost.h"

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace ond
{
class StemPlayer;

/** What the engine asks of the plug-in that owns it: the parts' records, the take, the two
    preview players, the host-synced stems, the instance folder, the account and the user's
    settings. The processor is one; the engine's tests hand in their own. Stem-server jobs run
    against it as their host. Message thread unless stated.
*/
class EngineHost : public StemJobHost
{
public:
    //==============================================================================
    // The parts' records

    /** One record per part, in order: what a save stores. */
    virtual std::vector<UiSession>& partRecords() = 0;

    /** The part the take, the preview and the window belong to. */
    virtual int currentPart() const = 0;
    virtual void setCurrentPart (int index) = 0;

    /** How many times the host has restored a project. Any thread. */
    virtual int restoreCount() const = 0;

    /** Runs the parts' background jobs. */
    virtual JobRunner& partJobs() = 0;

    //==============================================================================
    // The instance folder (any thread)

    virtual juce::File instanceDir() const = 0;

    /** The recording file of part `n`. */
    virtual juce::File partRecordingFile (int n) const = 0;

    /** The folder of part `n`'s own files (not created). */
    virtual juce::File partFolder (int n) const = 0;

    /** The host track's name (empty when unknown). Message thread. */
    virtual juce::String getTrackName() const = 0;

    //==============================================================================
    // The take, which belongs to the current part

    virtual juce::File takeFile() const = 0;
    virtual double takeStartSec() const = 0;
    virtual double takeSeconds() const = 0;

    /** A take is armed or recording. */
    virtual bool takeOpen() const = 0;

    /** Ends an armed or running take, as the host's stop does. */
    virtual void stopTake() = 0;

    /** Forgets the take and deletes part `n`'s recording file: the next take records there. */
    virtual void deleteTake (int n) = 0;

    virtual void storeRecordingInto (UiSession&) const = 0;
    virtual void loadRecordingFrom (const UiSession&) = 0;
    virtual void keepPartRecordingCurrent() = 0;

    //==============================================================================
    // The preview: the recording player, the generated side's player and their mode

    virtual StemPlayer& recordingPlayer() = 0;
    virtual StemPlayer& generatedPlayer() = 0;
    virtual bool previewInSync() const = 0;

    /** 0 when the recording is the preview's source, 1 for the generated side. */
    virtual int previewSource() const = 0;
    virtual void setPreviewSource (int source) = 0;

    /** Makes `side` the preview's source when it is not: the other side's player stops. */
    virtual void choosePreviewSide (int side) = 0;

    /** Marks a preview as started (`true`) or as stopped by the engine. */
    virtual void setPreviewPlaying (bool playing) = 0;

    virtual void setSyncMode (bool on, bool startPlayback) = 0;
    virtual void leaveSync() = 0;
    virtual void prepareRecordingPlayback() = 0;
    virtual void selectGenerated (const juce::File& file, bool play) = 0;

    //==============================================================================
    // Host-synced stems

    virtual void setDawStem (int partIndex, const juce::File& file, double startSec) = 0;
    virtual void clearDawStem (int partIndex) = 0;
    virtual void rebuildDawStems() = 0;

    //==============================================================================
    // The account and the settings

    /** A copy of the published account. Any thread. */
    virtual AuthInfo getAuthInfo() const = 0;
    virtual bool signedIn() const = 0;

    /** The stem server answered the last request. */
    virtual bool serviceConfirmed() const = 0;

    /** Asks the service for the account's figures when a session is held (after a charge). */
    virtual void refreshAccount() = 0;

    virtual juce::PropertiesFile& userSettings() = 0;

    /** Stores how long the stem server took to prepare a version ("stemPrepSeconds"),
        clamped to 5 ... 600. Any thread.
    */
    virtual void setStemPrepSeconds (double seconds) = 0;

    //==============================================================================
    // Notifications

    /** The parts or the preview changed: the window redraws. Any thread. */
    virtual void notifyStateChanged() = 0;

    /** The project has unsaved changes. */
    virtual void markProjectDirty() = 0;
};
} // namespace ond
