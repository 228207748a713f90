#include "WindowManagerAtoms.h"

#include <X11/Xlib.h>

#include <initializer_list>
#include <memory>

namespace ondtest
{
void internWindowManagerAtoms()
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return;

    for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                              "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
        XInternAtom (display, name, False);

    // Stays open: a bare X server forgets its atoms when its last client disconnects.
    static const std::unique_ptr<Display, int (*) (Display*)> keep (display, XCloseDisplay);
}
} // namespace ondtest
