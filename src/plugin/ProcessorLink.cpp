/*
 * Implements every ProcessorLink call as a one-line pass-through to the processor's recorder, its
 * recording flags and its account methods, reading and writing them directly with no locking of
 * its own. The only logic is in recordedSeconds, which compares take files, and in getAccount,
 * which narrows the auth info to four figures.
 */
#include "plugin/ProcessorLink.h"

#include "plugin/PluginProcessor.h"

namespace ond
{
juce::String ProcessorLink::pressRecord() { return processor.pressRecord(); }
bool ProcessorLink::takeWriteFailure() { return processor.recorder.takeFailureReport(); }
bool ProcessorLink::isRecording() const { return processor.recorder.recording; }
bool ProcessorLink::isArmed() const { return processor.armed; }
void ProcessorLink::clearRecordingFlag() { processor.recorder.recording = false; }
void ProcessorLink::setArmed (bool on) { processor.armed = on; }
void ProcessorLink::setRecStoppedByHost (bool on) { processor.recStoppedByHost = on; }
// exchange reads and clears the flag in one atomic step, so a stop by the host is reported once,
// to one caller.
bool ProcessorLink::takeRecStoppedByHost() { return processor.recStoppedByHost.exchange (false); }
void ProcessorLink::stopRecording() { processor.recorder.stopRecording(); }
double ProcessorLink::recordedSeconds() const
{
    // The recorder counts its last take, whichever part that was; another part's take is
    // measured by its own file.
    return processor.recorder.takeFile() == processor.recordingFile ? processor.recorder.secondsWritten() : 0.0;
}
bool ProcessorLink::recStartValid() const { return processor.recStartValid; }
double ProcessorLink::recStartSec() const { return processor.recStartSec; }
double ProcessorLink::recStartPpq() const { return processor.recStartPpq; }
int ProcessorLink::recStartTsNum() const { return processor.recStartTsNum; }
void ProcessorLink::loadRecordThumbFromFile() { processor.loadRecordThumbFromFile(); }
void ProcessorLink::rebuildDawStems() { processor.rebuildDawStems(); }

AccountLimits ProcessorLink::getAccount() const
{
    const auto info = processor.getAuthInfo();
    // Only these four figures are copied; anything else in the auth info is dropped.
    return { info.instruments, info.sunoStem, info.maxRecordSec, info.maxParts };
}

void ProcessorLink::doHeartbeat()
{
    processor.doHeartbeat();
}
} // namespace ond
