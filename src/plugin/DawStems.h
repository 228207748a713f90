#pragma once

#include "DawStemSlot.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <optional>
#include <vector>

namespace ond
{
/** Opens a stem for playback at `hostRate`. A WAV file at that rate (within 1 Hz) is read in
    place; anything else is first decoded, piece by piece, into a temporary 32-bit float WAV
    file in the user's cache folder that the stream deletes: resampled with Lagrange interpolation when the rates differ
    by more than 1 Hz, the interpolator's latency compensated (sample 0 of the file is sample
    0 of the result, which is ⌊length × hostRate / fileRate⌋ samples long). Nothing for an
    unreadable or empty file; a file that CheckedAudioFile refuses also says why in `whyNot`.
    Any thread but the audio thread (the processor runs it on its pool).
*/
std::shared_ptr<DawStemStream> openStemForHost (const juce::File& file, double hostRate, juce::String* whyNot = nullptr);

/** Tells every slot where the host is (DawStemStream::follow). Audio thread. */
void followDawStems (const std::vector<DawStemSlot>& slots, const DawHostPosition& at);

/** Whether `slot` holds every sample it plays in a block of `blockLength` at `at`. Audio thread. */
bool holdsDawStemBlock (const DawStemSlot& slot, const DawHostPosition& at, int blockLength);

/** Adds every slot at its place in the host timeline to `buffer`, whose first sample the
    host plays at `at.seconds`: what each slot's stream holds of the block. A mono stem plays
    on every channel; no gain. Audio thread: never allocates.
*/
void mixDawStems (const std::vector<DawStemSlot>& slots, juce::AudioBuffer<float>& buffer, const DawHostPosition& at);

/** The host time of the start of the host's loop while it loops, from the block's position,
    loop points and tempo. Audio thread.
*/
std::optional<double> hostLoopStartSeconds (const juce::AudioPlayHead::PositionInfo& position);
} // namespace ond
