/*
 * Keeps a mutex-guarded list of armed faults that test jobs use up one at a time, plus a stop flag
 * that releases threads parked in holdUntilShutdown. arm appends to the list, take scans it and
 * counts each use down, and shutdown wakes every waiter.
 */
#include "TestSwitches.h"

#include <algorithm>

namespace ond::service
{
const std::vector<std::string>& TestSwitches::names()
{
    static const std::vector<std::string> all { "refuse_credits", "refuse_forbidden", "no_answer", "no_job_id",
                                                "fail", "slow", "captcha", "short_download", "verdict",
                                                "google_error" };
    return all;
}

void TestSwitches::arm (const std::string& kind, const std::string& name, int count, const std::string& value)
{
    std::lock_guard<std::mutex> lock (mutex);
    // A count of zero or less still arms once.
    armed.push_back ({ kind, name, value, std::max (count, 1) });
}

bool TestSwitches::take (const std::string& kind, const std::string& name, std::string* value)
{
    std::lock_guard<std::mutex> lock (mutex);

    for (auto it = armed.begin(); it != armed.end(); ++it)
    {
        // The first matching arming in insertion order wins, and an arming of kind "*" answers any
        // kind.
        if (it->name != name || (it->kind != kind && it->kind != "*"))
            continue;

        if (value != nullptr)
            *value = it->value;

        // Armed with count 2, the second take erases the entry; returning at once keeps the erased
        // iterator from being touched.
        if (--it->remaining <= 0)
            armed.erase (it);

        return true;
    }

    return false;
}

void TestSwitches::clear()
{
    std::lock_guard<std::mutex> lock (mutex);
    armed.clear();
}

void TestSwitches::holdUntilShutdown (std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock (mutex);
    // The predicate is checked before waiting, so a hold that starts after shutdown returns at
    // once.
    released.wait_for (lock, limit, [this] { return stopping; });
}

void TestSwitches::shutdown()
{
    {
        std::lock_guard<std::mutex> lock (mutex);
        stopping = true;
    }
    released.notify_all();
}

bool TestSwitches::isShuttingDown() const
{
    std::lock_guard<std::mutex> lock (mutex);
    return stopping;
}
} // namespace ond::service
