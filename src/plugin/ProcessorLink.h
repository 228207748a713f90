#pragma once

#include <juce_core/juce_core.h>

class OndalureAudioProcessor;

namespace ond
{
/** The account figures the window needs: allowed instrument families, the Max-quality stem
    right, the longest recording in seconds and the plan's number of parts (the signed-out
    values by default).
*/
struct AccountLimits
{
    juce::StringArray instruments;
    bool sunoStem = false;
    int maxRecordSec = 45;
    int maxParts = 2; ///< parts the plan allows (2 signed out)
};

/** The processor's recorder, Record-button sequence and account state as the window and the
    take's safety checks (TakeWatch) drive them.

    Every call goes to the processor (its recorder, recording flags and published account).
    Tests derive from it to drive them through recording and account states without a
    host or an account service. Message thread only, like the editor that owns it.
*/
class ProcessorLink
{
public:
    explicit ProcessorLink (OndalureAudioProcessor& p) : processor (p) {}
    virtual ~ProcessorLink() = default;

    /** Runs the Record button's sequence: a second press stops, else a new take is armed.
        Returns why a new take could not be opened, or an empty string.
    */
    virtual juce::String pressRecord();

    /** True once when writing the take to disk has failed. */
    virtual bool takeWriteFailure();

    /** The recorder writes input blocks. */
    virtual bool isRecording() const;

    /** A take is armed (waiting for the host transport, or recording). */
    virtual bool isArmed() const;

    /** Clears the recorder's recording flag (the host stopped calling the plug-in). */
    virtual void clearRecordingFlag();

    virtual void setArmed (bool on);
    virtual void setRecStoppedByHost (bool on);

    /** Takes and clears the "stopped by host" flag; returns its previous value. */
    virtual bool takeRecStoppedByHost();

    /** Closes the recorder's open take, if any. */
    virtual void stopRecording();

    /** Seconds written to the shown part's take so far; 0 when the recorder's last take is
        another part's (or the writer's sample rate is not positive). */
    virtual double recordedSeconds() const;

    /** The host position where the take started, when known. */
    virtual bool recStartValid() const;
    virtual double recStartSec() const;
    virtual double recStartPpq() const;
    virtual int recStartTsNum() const;

    /** Rebuilds the recording thumbnail from the current recording file. */
    virtual void loadRecordThumbFromFile();

    /** Re-arms the host-synced stems of every part. */
    virtual void rebuildDawStems();

    /** The published account figures (the processor's getAuthInfo()). */
    virtual AccountLimits getAccount() const;

    /** Queues a heartbeat to the account service (the processor's doHeartbeat()). */
    virtual void doHeartbeat();

protected:
    OndalureAudioProcessor& processor;
};
} // namespace ond
