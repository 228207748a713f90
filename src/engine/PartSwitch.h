#pragma once

namespace ond
{
class PartView;

/** The engine's moves between the parts of a project, as the parts workflow asks for them.
    Message thread only.
*/
class PartSwitch
{
public:
    virtual ~PartSwitch() = default;

    /** Makes part `index` the shown one: the take, the preview and the window follow. */
    virtual void showPart (int index) = 0;

    /** Adds an empty part after the last. */
    virtual void addPart() = 0;

    /** The view of the part shown now. */
    virtual PartView& shownView() = 0;

    /** Empties the shown part, deletes its take and its files and drops its jobs' results. */
    virtual void clearShownPart() = 0;
};
} // namespace ond
