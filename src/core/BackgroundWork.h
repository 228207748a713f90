#pragma once

#include "stems/JobGuard.h"

#include <functional>

namespace ond
{
/** A request made off the message thread for the account or the window (the sign-in, the
    network probe, the About picture): it gets its job's cancel flag and returns what runs on
    the message thread after it.
*/
using BackgroundWork = std::function<std::function<void()> (const JobGuard&)>;

/** Runs background work on the processor's job runner (Engine::runAccountJob): no part's
    work, so no restore or Clear drops it; it ends with the processor.
*/
using BackgroundRunner = std::function<void (BackgroundWork)>;
} // namespace ond
