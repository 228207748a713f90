/*
 * Helpers that prepare a test process and its inputs. They point the user's home and XDG folders
 * at a temporary folder that is deleted at exit, pick a loopback address where nothing listens,
 * pump the JUCE message loop until a condition holds, and decode or write WAV files. The only
 * shared state is the static temporary home folder, which useTemporaryUserFolders creates once per
 * process.
 */
#include "TestEnvironment.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdlib>

namespace ondtest
{
void useTemporaryUserFolders()
{
    // Being static, a second call reuses the same folder. createTempFile only names a path that
    // does not exist yet, so createDirectory on the next line turns it into a folder.
    static const auto home = juce::File::createTempFile ("ondalure-home");
    home.createDirectory();

    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_DATA_HOME", home.getChildFile (".local/share").getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CACHE_HOME", home.getChildFile (".cache").getFullPathName().toRawUTF8(), 1);

    // Nor the desktop's keyring: without a session bus the secret store uses the settings file.
    unsetenv ("DBUS_SESSION_BUS_ADDRESS");

    // atexit needs a captureless lambda; it can still use home because home is a static local.
    std::atexit ([] { home.deleteRecursively(); });
}

ond::ServiceAddresses offlineAddresses()
{
    juce::StreamingSocket socket;
    // Port 0 lets the system choose a free port. Closing the socket frees the port again, so
    // connections to it are refused unless something else binds it in the meantime.
    socket.createListener (0, "127.0.0.1");
    const auto url = "http://127.0.0.1:" + juce::String (socket.getBoundPort());
    socket.close();
    return { url, juce::URL (url + "/") };
}

bool runMessageLoopUntil (std::function<bool()> done, int timeoutMs)
{
    // Absolute deadline on the millisecond counter: a timeoutMs of 5000 with the counter at 1000
    // gives an end of 6000.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! done())
    {
        // done is tested before the deadline, so a condition that already holds returns true
        // without dispatching anything.
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        // Each pass dispatches for at most 10 ms, so done is polled about every 10 ms.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    return true;
}

juce::AudioBuffer<float> decodeWhole (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    // The buffer is sized for the whole file at once; lengthInSamples is narrowed to int.
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

juce::File writeSineWav (const juce::File& file, double sampleRate, double seconds,
                         double frequency, int numChannels, float amplitude)
{
    // The sample count is truncated: 44100 Hz for 3.0 s gives 132300 samples.
    const auto numSamples = (int) (sampleRate * seconds);
    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        // Every channel gets the same value.
        const auto v = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate);
        for (int ch = 0; ch < numChannels; ++ch)
            buffer.setSample (ch, i, v);
    }

    // JUCE's FileOutputStream appends to an existing file, so the old file is deleted first and
    // the WAV starts empty.
    file.deleteFile();
    file.getParentDirectory().createDirectory();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), sampleRate, (unsigned) numChannels, 24, {}, 0));
    writer->writeFromAudioSampleBuffer (buffer, 0, numSamples);
    return file;
}
} // namespace ondtest
