#pragma once

#include "engine/EngineHost.h"
#include "playback/StemPlayer.h"

#include <map>

namespace ondtest
{
/** A plug-in for the engine to work on, with no processor and no window: the parts' records,
    a take per part in a temporary instance folder, two real preview players, host-synced
    stems kept as a map, settings in a temporary file and an account the test sets. Paid jobs
    are never authorised. Message thread only.
*/
class FakeEngineHost final : public ond::EngineHost
{
public:
    // The settings file is placed inside the temporary folder as fake.settings, so no real user
    // settings are read or written.
    FakeEngineHost()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "FakeEngineHost";
        options.filenameSuffix = ".settings";
        options.folderName = folder.getFullPathName();
        settings = std::make_unique<juce::PropertiesFile> (folder.getChildFile ("fake.settings"), options);
    }

    // shutdown() runs in the destructor body, before any member is destroyed, so running jobs end
    // while the players, settings and folder still exist.
    ~FakeEngineHost() override { runner.shutdown(); }

    // The parts' records
    std::vector<ond::UiSession>& partRecords() override { return records; }
    int currentPart() const override { return current; }
    void setCurrentPart (int index) override { current = index; }
    int restoreCount() const override { return restores; }
    ond::JobRunner& partJobs() override { return runner; }

    // The instance folder
    juce::File instanceDir() const override { return folder.createDirectory(), folder; }
    juce::File partRecordingFile (int n) const override { return folder.getChildFile ("recording_p" + juce::String (n) + ".ogg"); }
    juce::File partFolder (int n) const override { return folder.getChildFile ("p" + juce::String (n)); }
    juce::String getTrackName() const override { return "Track"; }

    // The take
    juce::File takeFile() const override { return take; }
    double takeStartSec() const override { return takeStart; }
    double takeSeconds() const override { return takeLength; }
    bool takeOpen() const override { return recording; }
    void stopTake() override { recording = false; }

    // After this, take still names the deleted file, so a later storeRecordingInto records hasRec
    // as false.
    void deleteTake (int n) override
    {
        take = partRecordingFile (n);
        take.deleteFile();
    }

    void storeRecordingInto (ond::UiSession& s) const override
    {
        s.recordingFile = take;
        s.recStartSec = takeStart;
        s.hasRec = take.existsAsFile();
    }

    // Only the file and start time are taken over; recording and takeLength keep their values.
    void loadRecordingFrom (const ond::UiSession& s) override
    {
        take = s.recordingFile;
        takeStart = s.recStartSec;
    }

    void keepPartRecordingCurrent() override {}

    // The preview
    ond::StemPlayer& recordingPlayer() override { return recPlayer; }
    ond::StemPlayer& generatedPlayer() override { return genPlayer; }
    bool previewInSync() const override { return inSync; }
    int previewSource() const override { return source; }
    void setPreviewSource (int s) override { source = s; }
    void choosePreviewSide (int side) override { source = side; }
    void setPreviewPlaying (bool) override {}
    void setSyncMode (bool on, bool) override { inSync = on; }
    void leaveSync() override { inSync = false; }
    void prepareRecordingPlayback() override {}

    // Sets source to 1, the same field that choosePreviewSide and setPreviewSource write.
    void selectGenerated (const juce::File& file, bool) override
    {
        generated = file;
        source = 1;
    }

    // Host-synced stems
    void setDawStem (int partIndex, const juce::File& file, double) override { dawStems[partIndex] = file; }
    // Erasing an index that has no stem leaves the map unchanged.
    void clearDawStem (int partIndex) override { dawStems.erase (partIndex); }
    void rebuildDawStems() override {}

    // The account and the settings
    ond::AuthInfo getAuthInfo() const override { return auth; }
    bool signedIn() const override { return auth.loggedIn; }
    bool serviceConfirmed() const override { return true; }
    void refreshAccount() override {}
    juce::PropertiesFile& userSettings() override { return *settings; }
    void setStemPrepSeconds (double seconds) override { settings->setValue ("stemPrepSeconds", seconds); }

    // Notifications
    void notifyStateChanged() override {}
    void markProjectDirty() override { ++dirtyMarks; }

    // Stem-server jobs: never authorised, so nothing is charged
    ond::AuthClient::Authorized authorizeJobRetry (const juce::String&) override { return {}; }
    void cancelJob (const juce::String&) override {}
    void setServiceReachable (bool) override {}
    ond::Clock& jobClock() override { return ond::Clock::system(); }

    // Starts with one default record so part 0 exists before any addPart.
    std::vector<ond::UiSession> records { ond::UiSession() };
    // restores is what restoreCount reports; a test increments it before calling the engine's
    // restored().
    int current = 0, restores = 0, source = 0, dirtyMarks = 0;
    juce::File take, generated;
    double takeStart = 0.0, takeLength = 0.0;
    bool recording = false, inSync = false;
    ond::AuthInfo auth;
    std::map<int, juce::File> dawStems;

private:
    juce::TemporaryFile folderName;
    // Initialised from folderName, so folderName has to stay declared above it.
    juce::File folder = folderName.getFile();
    std::unique_ptr<juce::PropertiesFile> settings;
    ond::StemPlayer recPlayer, genPlayer;
    // Declared last, so it is built with *this only after every other member exists.
    ond::JobRunner runner { *this };
};
} // namespace ondtest
