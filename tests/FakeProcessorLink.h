/*
 * A ProcessorLink whose answers are public fields a test sets by hand and whose actions leave a
 * trace: pressRecord counts presses and returns the refusal text, and stopRecording clears the
 * recording flag and counts stops.
 */
#pragma once

#include "plugin/ProcessorLink.h"

#include <utility>

namespace ondtest
{
/** A recorder and account that the tests set by hand. */
struct FakeLink : ond::ProcessorLink
{
    using ond::ProcessorLink::ProcessorLink;

    juce::String pressRecord() override { ++presses; return refusal; }
    // std::exchange hands the flag over and clears it, so a second call returns false until the
    // test sets it again.
    bool takeWriteFailure() override { return std::exchange (writeFailed, false); }
    bool isRecording() const override { return recording; }
    bool isArmed() const override { return armed; }
    // Unlike stopRecording, this clears the flag without counting a stop.
    void clearRecordingFlag() override { recording = false; }
    void setArmed (bool on) override { armed = on; }
    void setRecStoppedByHost (bool on) override { stoppedByHost = on; }
    bool takeRecStoppedByHost() override { return std::exchange (stoppedByHost, false); }
    void stopRecording() override { recording = false; ++stops; }
    double recordedSeconds() const override { return seconds; }
    bool recStartValid() const override { return startValid; }
    double recStartSec() const override { return startSec; }
    double recStartPpq() const override { return startPpq; }
    int recStartTsNum() const override { return tsNum; }
    ond::AccountLimits getAccount() const override { return account; }

    bool recording = false, armed = false, stoppedByHost = false, startValid = false, writeFailed = false;
    juce::String refusal;
    double seconds = 0.0, startSec = 0.0, startPpq = 0.0;
    int tsNum = 4, presses = 0, stops = 0;
    ond::AccountLimits account;
};
} // namespace ondtest
