#pragma once

#include "StemJob.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ond::service
{
/** The stem server's jobs by id, and the threads that run them. Jobs live for the life of
    the process. Safe on any thread. */
class JobRegistry
{
public:
    explicit JobRegistry (juce::File jobsFolder);
    ~JobRegistry();

    /** A new job of `kind` with a fresh random id and an empty folder, paid under `ticketId`
        (see StemJob). */
    std::shared_ptr<StemJob> create (const std::string& kind, int64_t ticketId, bool endsTicket = true);

    /** The job with this id, or nullptr. */
    std::shared_ptr<StemJob> find (const std::string& id) const;

    /** Cancels every job paid under `ticketId`: the submitted one and the separations it started. */
    void cancelTicket (int64_t ticketId);

    /** Runs `work` on a thread of its own (threads of finished jobs are joined on the way). */
    void run (std::function<void()> work);

    /** Asks every worker to stop and waits for them. */
    void stopAll();

    /** Workers poll this and end early once it is set. */
    bool stopping() const { return stopRequested.load(); }

private:
    const juce::File folder;
    mutable std::mutex mutex;
    std::map<std::string, std::shared_ptr<StemJob>> jobs;
    struct Worker
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };

    std::vector<Worker> workers;
    std::atomic<bool> stopRequested { false };
};
} // namespace ond::service
