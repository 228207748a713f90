#include "EditorFixture.h"

#include "TestEnvironment.h"

namespace ondtest
{
void EditorTest::giveUsableRecording()
{
    // A WAV file: the players pick the reader by the file extension.
    processor.recordingFile = writeSineWav (processor.instanceDir().getChildFile ("take.wav"), 44100.0, 1.0);
}
} // namespace ondtest
