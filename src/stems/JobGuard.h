#pragma once

#include <atomic>
#include <memory>

namespace ond
{
/** The cancel flag a stem-server job checks between its steps.

    The editor owns one guard and cancels it in its destructor; every job holds a copy.
    Unlike a SafePointer to the editor, the flag is safe to read on the job's thread.
    Copies share one flag. Any thread.
*/
class JobGuard
{
public:
    /** True until cancel() is called on any copy. */
    bool active() const noexcept { return flag->load(); }

    /** Ends every job holding a copy at its next check (within one 100 ms step); a request
        under way is aborted by its watch.
    */
    void cancel() noexcept { flag->store (false); }

private:
    std::shared_ptr<std::atomic<bool>> flag = std::make_shared<std::atomic<bool>> (true);
};
} // namespace ond
