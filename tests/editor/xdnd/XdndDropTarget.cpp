// ondalure-xdnd-target: a small XDND drop target for the drag-out test. It opens a window at
// X Y (W x H), then plays the user through XTEST: presses the left button at the drag source
// SX SY, moves in steps onto its own window and releases. It accepts the drop, asks for the
// offered text/uri-list, prints it to standard output and exits 0; it exits 1 when nothing
// was dropped within ten seconds.
//
//   ondalure-xdnd-target X Y W H SX SY

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <sys/select.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace
{
void pause (int ms) { std::this_thread::sleep_for (std::chrono::milliseconds (ms)); }

// Moves the pointer from (x0, y0) to (x1, y1) in `steps` motions from its own connection.
void glide (Display* d, int x0, int y0, int x1, int y1, int steps)
{
    for (int i = 1; i <= steps; ++i)
    {
        XTestFakeMotionEvent (d, -1, x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps, CurrentTime);
        XFlush (d);
        pause (30);
    }
}

bool waitForEvent (Display* d, int ms)
{
    if (XPending (d) > 0)
        return true;

    fd_set fds;
    FD_ZERO (&fds);
    FD_SET (ConnectionNumber (d), &fds);
    timeval tv { ms / 1000, (ms % 1000) * 1000 };
    return select (ConnectionNumber (d) + 1, &fds, nullptr, nullptr, &tv) > 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 7)
        return 2;

    const int x = std::atoi (argv[1]), y = std::atoi (argv[2]), w = std::atoi (argv[3]), h = std::atoi (argv[4]);
    const int sx = std::atoi (argv[5]), sy = std::atoi (argv[6]);

    Display* d = XOpenDisplay (nullptr);
    Display* mouse = XOpenDisplay (nullptr);
    if (d == nullptr || mouse == nullptr)
        return 2;

    const auto atom = [d] (const char* name) { return XInternAtom (d, name, False); };
    const Atom aware = atom ("XdndAware"), enter = atom ("XdndEnter"), position = atom ("XdndPosition"),
               status = atom ("XdndStatus"), drop = atom ("XdndDrop"), finished = atom ("XdndFinished"),
               selection = atom ("XdndSelection"), copy = atom ("XdndActionCopy"), uriList = atom ("text/uri-list"),
               target = atom ("ONDALURE_DROP");

    XSetWindowAttributes attributes {};
    attributes.override_redirect = True;
    const Window window = XCreateWindow (d, DefaultRootWindow (d), x, y, (unsigned) w, (unsigned) h, 0, CopyFromParent,
                                         InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
    const long version = 5;
    XChangeProperty (d, window, aware, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*> (&version), 1);
    XSelectInput (d, window, PropertyChangeMask);
    XMapRaised (d, window);
    XSync (d, False);
    pause (200);

    // The user: press on the source, move past the drag threshold, glide onto the target, release.
    std::thread user ([&]
    {
        XTestFakeMotionEvent (mouse, -1, sx, sy, CurrentTime);
        XFlush (mouse);
        pause (150);
        XTestFakeButtonEvent (mouse, 1, True, CurrentTime);
        XFlush (mouse);
        pause (150);
        glide (mouse, sx, sy, sx + 20, sy + 20, 5);
        pause (300); // the drag starts once the source has its file
        glide (mouse, sx + 20, sy + 20, x + w / 2, y + h / 2, 15);
        pause (300);
        XTestFakeButtonEvent (mouse, 1, False, CurrentTime);
        XFlush (mouse);
    });

    Window source = 0;
    std::string offered;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);

    while (offered.empty() && std::chrono::steady_clock::now() < deadline)
    {
        if (! waitForEvent (d, 100))
            continue;

        XEvent e;
        XNextEvent (d, &e);

        if (e.type == ClientMessage && e.xclient.message_type == enter)
        {
            source = (Window) e.xclient.data.l[0];
        }
        else if (e.type == ClientMessage && e.xclient.message_type == position)
        {
            XEvent reply {};
            reply.xclient.type = ClientMessage;
            reply.xclient.display = d;
            reply.xclient.window = (Window) e.xclient.data.l[0];
            reply.xclient.message_type = status;
            reply.xclient.format = 32;
            reply.xclient.data.l[0] = (long) window;
            reply.xclient.data.l[1] = 1; // accepted
            reply.xclient.data.l[4] = (long) copy;
            XSendEvent (d, (Window) e.xclient.data.l[0], False, NoEventMask, &reply);
            XFlush (d);
        }
        else if (e.type == ClientMessage && e.xclient.message_type == drop)
        {
            XConvertSelection (d, selection, uriList, target, window, (Time) e.xclient.data.l[2]);
            XFlush (d);
        }
        else if (e.type == SelectionNotify && e.xselection.property == target)
        {
            Atom type;
            int format;
            unsigned long items, remaining;
            unsigned char* data = nullptr;
            XGetWindowProperty (d, window, target, 0, 1 << 20, False, AnyPropertyType, &type, &format, &items, &remaining, &data);
            offered = data != nullptr ? std::string (reinterpret_cast<const char*> (data), items) : std::string ("\n");
            if (data != nullptr)
                XFree (data);

            XEvent done {};
            done.xclient.type = ClientMessage;
            done.xclient.display = d;
            done.xclient.window = source;
            done.xclient.message_type = finished;
            done.xclient.format = 32;
            done.xclient.data.l[0] = (long) window;
            done.xclient.data.l[1] = 1;
            done.xclient.data.l[2] = (long) copy;
            XSendEvent (d, source, False, NoEventMask, &done);
            XFlush (d);
        }
    }

    user.join();
    std::printf ("%s\n", offered.c_str());
    XCloseDisplay (mouse);
    XCloseDisplay (d);
    return offered.empty() ? 1 : 0;
}
