#pragma once

namespace ond
{
/** At most one render at a time and at most one more queued, however many requests come
    in between: the re-render of the adjusted file on every Shift / Stretch commit.
    Message thread.
*/
class RenderCoalescer
{
public:
    /** A render is wanted: true when the caller should start it now; otherwise one is in
        flight and this request is folded into the single queued one. */
    bool request()
    {
        if (inFlight)
        {
            pending = true;
            return false;
        }

        inFlight = true;
        return true;
    }

    /** The running render has been handled: true when a queued request should now run
        (the caller requests again, with the values of that moment). */
    bool finished()
    {
        inFlight = false;
        const auto again = pending;
        pending = false;
        return again;
    }

    bool isRendering() const { return inFlight; }

private:
    bool inFlight = false, pending = false;
};
} // namespace ond
