#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace ond::service
{
/** Faults that tests arm for the next jobs of a kind: refusals, silence, failures, slowness,
    a captcha, short downloads, a forced vocal verdict, a failed browser sign-in. Set through the
    loopback-only admin path (AdminRoutes). Safe on any thread. */
class TestSwitches
{
public:
    /** The switch names the admin path accepts. */
    static const std::vector<std::string>& names();

    /** Arms `name` for the next `count` jobs of `kind` ("*" matches every kind). */
    void arm (const std::string& kind, const std::string& name, int count, const std::string& value);

    /** Consumes one arming of `name` that matches `kind`; its value goes to `value` when given. */
    bool take (const std::string& kind, const std::string& name, std::string* value = nullptr);

    /** Disarms everything. */
    void clear();

    /** Blocks the calling thread until shutdown() or `limit` passes (the "no_answer" switch). */
    void holdUntilShutdown (std::chrono::milliseconds limit);

    /** Releases every held thread and makes later holds return at once. */
    void shutdown();

    bool isShuttingDown() const;

private:
    struct Armed
    {
        std::string kind, name, value;
        int remaining = 0;
    };

    mutable std::mutex mutex;
    std::condition_variable released;
    std::vector<Armed> armed;
    bool stopping = false;
};
} // namespace ond::service
