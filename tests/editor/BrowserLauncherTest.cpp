/*
 * Tests the browser launcher. open() passes only http or https addresses to the opener, whatever
 * the case of the scheme. On the production path through xdg-open and $BROWSER, the address
 * arrives as one argument, and the browser inherits none of the host's descriptors. The tests swap
 * in a recording opener or a script as $BROWSER and restore the previous one before they end.
 */
#include "editor/BrowserLauncher.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using ond::BrowserLauncher;

TEST (BrowserLauncher, HandsOnlyWebAddressesToTheBrowser)
{
    juce::StringArray opened;
    // The recorder accepts every address it is given, so any open() that returns false was refused
    // before the opener was reached.
    BrowserLauncher::setOpener ([&opened] (const juce::String& url)
    {
        opened.add (url);
        return true;
    });

    struct Case { const char* url; bool accepted; };

    // The two accepted addresses differ only in the scheme's case. The refusals cover a file URL,
    // a bare path, a javascript: address and an empty string.
    for (auto c : { Case { "http://127.0.0.1:8000/pricing", true }, Case { "HTTPS://example.test/me", true },
                    Case { "file:///etc/passwd", false }, Case { "/usr/bin/xterm", false },
                    Case { "javascript:alert(1)", false }, Case { "", false } })
        EXPECT_EQ (BrowserLauncher::open (c.url), c.accepted) << c.url;

    // Passing an empty function removes the recorder, which captures `opened` by reference, before
    // that local goes out of scope.
    BrowserLauncher::setOpener ({});
    EXPECT_EQ (opened, juce::StringArray ({ "http://127.0.0.1:8000/pricing", "HTTPS://example.test/me" }));
}

// The production path: xdg-open, which hands the page to $BROWSER when no desktop is
// running. The address reaches the browser as one argument, never through a shell.
TEST (BrowserLauncher, XdgOpenPassesTheAddressVerbatimToBrowser)
{
    const auto dir = juce::File::createTempFile ("browser");
    dir.createDirectory();
    const auto received = dir.getChildFile ("received.txt");
    const auto injected = dir.getChildFile ("injected");
    const auto script = dir.getChildFile ("browser.sh");
    // The script writes its first argument with printf '%s', so the test compares exactly the
    // bytes the browser received.
    script.replaceWithText ("#!/bin/sh\nprintf '%s' \"$1\" > '" + received.getFullPathName() + "'\n", false, false, "\n");
    script.setExecutePermission (true);

    // The previous value is saved so that it can be restored. An absent variable is kept as an
    // empty string and unset again below.
    const auto* previous = std::getenv ("BROWSER");
    const juce::String previousBrowser (previous != nullptr ? previous : "");
    setenv ("BROWSER", script.getFullPathName().toRawUTF8(), 1);

    // The address holds $(...), backticks and both quote kinds. If it passed through a shell,
    // touch would create `injected`, and the text written to `received` would differ from `url`.
    const juce::String url ("http://127.0.0.1:9/x?a=1&b=$(touch " + injected.getFullPathName() + ")`id`\"'");
    EXPECT_TRUE (BrowserLauncher::open (url));
    // The launch is asynchronous, so the test waits up to 10 s for the script to write a non-empty
    // file.
    EXPECT_TRUE (ondtest::runMessageLoopUntil ([&] { return received.existsAsFile() && received.getSize() > 0; }, 10000));
    EXPECT_EQ (received.loadFileAsString(), url);
    EXPECT_FALSE (injected.exists());

    if (previousBrowser.isEmpty())
        unsetenv ("BROWSER");
    else
        setenv ("BROWSER", previousBrowser.toRawUTF8(), 1);

    dir.deleteRecursively();
}

// The browser inherits none of the host's descriptors: neither its files nor the sign-in
// listener's socket, which would otherwise stay open in the browser after the plug-in is gone.
TEST (BrowserLauncher, TheBrowserInheritsNoDescriptorOfTheHost)
{
    const auto dir = juce::File::createTempFile ("browser");
    dir.createDirectory();
    const auto openFile = dir.getChildFile ("held-open.txt");
    openFile.replaceWithText ("x");
    const auto listed = dir.getChildFile ("descriptors.txt");
    const auto script = dir.getChildFile ("browser.sh");
    // The script lists the targets of its own /proc descriptors. It writes to a .tmp file and
    // renames it, so the existence check below never sees a half-written list.
    script.replaceWithText ("#!/bin/sh\nfor f in /proc/$$/fd/*; do readlink \"$f\"; done > '" + listed.getFullPathName()
                                + ".tmp'\nmv '" + listed.getFullPathName() + ".tmp' '" + listed.getFullPathName() + "'\n",
                            false, false, "\n");
    script.setExecutePermission (true);

    const auto fileDescriptor = ::open (openFile.getFullPathName().toRawUTF8(), O_RDONLY);
    ASSERT_GE (fileDescriptor, 0);
    juce::StreamingSocket listener;
    // Port 0 lets the system pick the port. fstat's inode gives the name "socket:[inode]", which
    // is what readlink shows for a socket descriptor.
    ASSERT_TRUE (listener.createListener (0, "127.0.0.1"));
    struct stat socketInfo {};
    ASSERT_EQ (::fstat (listener.getRawSocketHandle(), &socketInfo), 0);
    const auto socketName = "socket:[" + juce::String ((juce::int64) socketInfo.st_ino) + "]";

    const auto* previous = std::getenv ("BROWSER");
    const juce::String previousBrowser (previous != nullptr ? previous : "");
    setenv ("BROWSER", script.getFullPathName().toRawUTF8(), 1);

    EXPECT_TRUE (BrowserLauncher::open ("http://127.0.0.1:9/x"));
    ASSERT_TRUE (ondtest::runMessageLoopUntil ([&] { return listed.existsAsFile(); }, 10000));
    const auto descriptors = listed.loadFileAsString();
    // A non-empty list shows that the script ran and saw at least its own descriptors, so the two
    // absence checks below are meaningful.
    EXPECT_TRUE (descriptors.isNotEmpty());
    EXPECT_FALSE (descriptors.contains (openFile.getFullPathName())) << descriptors;
    EXPECT_FALSE (descriptors.contains (socketName)) << descriptors;

    if (previousBrowser.isEmpty())
        unsetenv ("BROWSER");
    else
        setenv ("BROWSER", previousBrowser.toRawUTF8(), 1);

    ::close (fileDescriptor);
    dir.deleteRecursively();
}
