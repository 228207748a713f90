/*
 * Sets up a host for the tests around the plug-in: a local service with a signed-in account, a
 * host audio thread with its own transport, and the editor window driven by synthetic X input and
 * screen grabs. SignedInUser starts the service and logs in over a raw socket. It then writes the
 * plug-in's settings file with the service address and the session. enableDawSync edits that same
 * file, so a live SignedInUser must exist first. HostAudio feeds the plug-in from its own thread
 * and is also its play head, sharing atomics with the test thread. Every wait pumps the message
 * loop through runHostUntil or runHostFor, so the window and plug-in callbacks keep running.
 */
#include "HostDesk.h"

#include "../service/ServiceProcess.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>

namespace hosttest
{
namespace
{
/** One JSON request to the service on a plain socket (the test's own JUCE has no proxy bypass). */
juce::var postJson (int port, const juce::String& path, const juce::String& json)
{
    juce::StreamingSocket socket;

    // If the connection fails within 3000 ms, this returns a void var, which leaves the caller's
    // token empty and ready() false.
    if (! socket.connect ("127.0.0.1", port, 3000))
        return {};

    // Content-Length counts UTF-8 bytes, not characters, and Connection: close lets the read loop
    // end when the service closes the socket.
    const auto request = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                         + "Content-Length: " + juce::String ((int) json.getNumBytesAsUTF8())
                         + "\r\nConnection: close\r\n\r\n" + json;
    socket.write (request.toRawUTF8(), (int) request.getNumBytesAsUTF8());

    juce::MemoryOutputStream answer;
    char buffer[4096];

    // Reads until the peer closes (read gives 0) or nothing arrives for 5 s; the status line is
    // never checked.
    while (socket.waitUntilReady (true, 5000) > 0)
    {
        const auto n = socket.read (buffer, (int) sizeof (buffer), false);
        if (n <= 0)
            break;
        answer.write (buffer, (size_t) n);
    }

    // The body is everything after the first blank line, and an empty or unparseable body yields a
    // void var.
    return juce::JSON::parse (answer.toString().fromFirstOccurrenceOf ("\r\n\r\n", false, false));
}

/** Window managers' atoms do not exist on a bare virtual display, and a request naming one
    fails harmlessly; the default handler would end the process over it.
*/
int ignoreXErrors (Display*, XErrorEvent*)
{
    return 0;
}

juce::File settingsFile()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {}))
        .getChildFile ("Ondalure/Ondalure.settings");
}
} // namespace

//==============================================================================
struct SignedInUser::Service
{
    // Job answers name the stem server "localhost", which the test's dead proxy is bypassed for.
    ondtest::ServiceProcess process { "demo@ondalure.test", "demo-password", { "--stem-host", "localhost" } };
};

SignedInUser::SignedInUser() : service (std::make_unique<Service>())
{
    // With no running service, the token stays empty and no settings file is written, so ready()
    // is false.
    if (! service->process.isRunning())
        return;

    const auto answer = postJson (service->process.port(), "/api/auth/login",
                                  R"({"email":"demo@ondalure.test","password":"demo-password","machine_id":"host-test"})");
    token = answer.getProperty ("session_token", {}).toString();

    // The plug-in reaches the service by a name the test's dead proxy is bypassed for, so
    // nothing else (the built-in address) is ever reached. No desktop keyring: the session
    // is read from the settings file.
    setenv ("no_proxy", "localhost", 1);
    unsetenv ("DBUS_SESSION_BUS_ADDRESS");

    juce::XmlElement settings ("PROPERTIES");
    auto* url = settings.createNewChildElement ("VALUE");
    url->setAttribute ("name", "websiteUrl");
    url->setAttribute ("val", "http://localhost:" + juce::String (service->process.port()));
    auto* session = settings.createNewChildElement ("VALUE");
    session->setAttribute ("name", "authSession");
    session->setAttribute ("val", token);
    settingsFile().getParentDirectory().createDirectory();
    settings.writeTo (settingsFile());
}

void SignedInUser::armSwitch (const juce::String& kind, const juce::String& name, const juce::String& value)
{
    auto* body = new juce::DynamicObject();
    body->setProperty ("kind", kind);
    body->setProperty ("switch", name);
    body->setProperty ("value", value);
    postJson (service->process.port(), "/admin/switch", juce::JSON::toString (juce::var (body)));
}

SignedInUser::~SignedInUser()
{
    // Removes the stored session so a later test starts signed out. The service process ends after
    // this body, when the unique_ptr member is destroyed.
    settingsFile().deleteFile();
    unsetenv ("no_proxy");
}

//==============================================================================
HostAudio::HostAudio (juce::AudioPluginInstance& p, double sampleRate, int size)
    : juce::Thread ("host audio"), plugin (p), rate (sampleRate), blockSize (size)
{
    // The play head is installed before the thread starts, so the first processBlock already sees
    // it.
    plugin.setPlayHead (this);
    startThread();
}

HostAudio::~HostAudio()
{
    // The thread is stopped before the play head is cleared, so no block runs against a detached
    // head.
    stopThread (2000);
    plugin.setPlayHead (nullptr);
}

void HostAudio::run()
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (11);

    while (! threadShouldExit())
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, random.nextFloat() - 0.5f);

        plugin.processBlock (buffer, midi);

        // Host time advances only while playing, by one block's length: 512 samples at 48 kHz add
        // about 0.0107 s.
        if (playing)
            seconds = seconds + blockSize / rate;

        // The block count rises on every block, playing or not, so waitBlocks also ends while the
        // transport is stopped.
        ++blocks;
        wait (2);
    }
}

juce::Optional<juce::AudioPlayHead::PositionInfo> HostAudio::getPosition() const
{
    PositionInfo info;
    const auto t = seconds.load();
    // Every field comes from one load of seconds, so they agree: at 4.0 s and 48 kHz that gives
    // 192000 samples and ppq 8.0.
    info.setTimeInSeconds (t);
    info.setTimeInSamples ((juce::int64) (t * rate));
    info.setPpqPosition (t * 2.0); // 120 bpm
    info.setBpm (120.0);
    info.setTimeSignature (TimeSignature { 4, 4 });
    info.setIsPlaying (playing);
    return info;
}

void HostAudio::play (double startSec, double length)
{
    seconds = startSec;
    playing = true;
    // Blocks the caller while pumping messages until host time reaches startSec + length. The
    // timeout is length plus 10 s, for example 35000 ms for 25 s.
    runHostUntil ([&] { return seconds.load() >= startSec + length; }, (int) (length * 1000.0) + 10000);
}

void HostAudio::stop()
{
    playing = false;
    waitBlocks (40);
}

void HostAudio::waitBlocks (int n)
{
    const auto target = blocks.load() + n;
    runHostUntil ([&] { return blocks.load() >= target; }, 10000);
}

//==============================================================================
OpenWindow::OpenWindow (juce::AudioPluginInstance& plugin)
    : editor (plugin.createEditorIfNeeded())
{
    // A plug-in without an editor leaves editor null, and then click and grab do nothing.
    if (editor == nullptr)
        return;

    XSetErrorHandler (ignoreXErrors);
    editor->addToDesktop (0);
    XSetErrorHandler (ignoreXErrors);
    editor->setTopLeftPosition (20, 20);
    editor->setVisible (true);
    runHostFor (1500); // the plug-in's view attaches and signs in with the stored session
}

OpenWindow::~OpenWindow()
{
    editor.reset();
    runHostFor (200);
}

void OpenWindow::click (int x, int y, int settleMs)
{
    if (editor == nullptr)
        return;

    const auto at = editor->localPointToGlobal (juce::Point<int> (x, y));

    if (auto* display = XOpenDisplay (nullptr))
    {
        // Screen -1 means the current screen. The move is flushed and given 50 ms so the window
        // sees the pointer there before the press.
        XTestFakeMotionEvent (display, -1, at.x, at.y, 0);
        XFlush (display);
        runHostFor (50);
        XTestFakeButtonEvent (display, 1, True, 0);
        XTestFakeButtonEvent (display, 1, False, 0);
        XFlush (display);
        XCloseDisplay (display);
    }

    runHostFor (settleMs);
}

bool OpenWindow::clickRecordUntil (std::function<bool()> done)
{
    for (int i = 0; i < 5; ++i)
    {
        clickRecord();

        if (runHostUntil (done, 2000))
            return true;
    }

    return false;
}

juce::Image OpenWindow::grab (juce::Rectangle<int> area)
{
    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), true);

    if (editor == nullptr)
        return image;

    const auto at = editor->localPointToGlobal (area.getPosition());

    if (auto* display = XOpenDisplay (nullptr))
    {
        // The image is read from the root window at screen coordinates, so it captures whatever
        // covers the editor at that spot.
        if (auto* shot = XGetImage (display, DefaultRootWindow (display), at.x, at.y, (unsigned) area.getWidth(),
                                    (unsigned) area.getHeight(), AllPlanes, ZPixmap))
        {
            for (int y = 0; y < area.getHeight(); ++y)
                for (int x = 0; x < area.getWidth(); ++x)
                {
                    const auto p = XGetPixel (shot, x, y);
                    // Red, green and blue are taken from bits 16–23, 8–15 and 0–7 of each pixel
                    // value.
                    image.setPixelAt (x, y, juce::Colour ((juce::uint8) ((p >> 16) & 0xff), (juce::uint8) ((p >> 8) & 0xff),
                                                          (juce::uint8) (p & 0xff)));
                }

            XDestroyImage (shot);
        }

        XCloseDisplay (display);
    }

    return image;
}

//==============================================================================
void runHostFor (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int n = 0;
    // Only a's size is walked, so b must be at least as large. A brightness gap over 0.1 counts,
    // for example 0.50 against 0.65.
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (std::abs (a.getPixelAt (x, y).getBrightness() - b.getPixelAt (x, y).getBrightness()) > 0.1f)
                ++n;
    return n;
}

bool enableDawSync()
{
    // Inserts the value just before the closing tag of the file SignedInUser wrote; if that tag is
    // missing, the text is rewritten unchanged.
    return settingsFile().replaceWithText (settingsFile().loadFileAsString().replace (
        "</PROPERTIES>", R"(<VALUE name="dawSync" val="1"/></PROPERTIES>)"));
}

bool runHostUntil (std::function<bool()> done, int timeoutMs)
{
    // done is checked before each 10 ms slice of the loop, so this returns true at once if done
    // already holds.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    return true;
}
} // namespace hosttest
