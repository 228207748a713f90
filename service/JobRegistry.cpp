/*
 * Keeps every created job in a map by random id and runs work on threads the registry owns. Jobs
 * stay in the map after they finish. run joins the threads of finished work each time it is
 * called. stopAll sets the flag workers poll and joins until no worker remains; the destructor
 * calls it.
 */
#include "JobRegistry.h"

#include "Crypto.h"

namespace ond::service
{
JobRegistry::JobRegistry (juce::File jobsFolder) : folder (std::move (jobsFolder)) {}

JobRegistry::~JobRegistry()
{
    stopAll();
}

std::shared_ptr<StemJob> JobRegistry::create (const std::string& kind, int64_t ticketId, bool endsTicket)
{
    // Sixteen random bytes give a 32-character hex id, used as both the map key and the name of
    // the job's folder.
    const auto id = Crypto::randomHex (16);
    const auto jobFolder = folder.getChildFile (id);
    jobFolder.createDirectory();

    auto job = std::make_shared<StemJob> (id, kind, jobFolder, ticketId, endsTicket);
    std::lock_guard<std::mutex> lock (mutex);
    jobs[id] = job;
    return job;
}

std::shared_ptr<StemJob> JobRegistry::find (const std::string& id) const
{
    std::lock_guard<std::mutex> lock (mutex);
    const auto it = jobs.find (id);
    return it != jobs.end() ? it->second : nullptr;
}

void JobRegistry::cancelTicket (int64_t ticketId)
{
    std::lock_guard<std::mutex> lock (mutex);

    for (auto& [id, job] : jobs)
        if (job->ticketId == ticketId)
            job->cancel();
}

void JobRegistry::run (std::function<void()> work)
{
    // The flag is shared with the thread, which sets it after work returns, so a later run can
    // join that thread without waiting on its work.
    auto finished = std::make_shared<std::atomic<bool>> (false);
    std::lock_guard<std::mutex> lock (mutex);

    for (auto it = workers.begin(); it != workers.end();)
    {
        if (it->finished->load())
        {
            it->thread.join();
            it = workers.erase (it);
        }
        else
        {
            ++it;
        }
    }

    workers.push_back ({ std::thread ([work = std::move (work), finished]
                                      {
                                          work();
                                          finished->store (true);
                                      }),
                         finished });
}

void JobRegistry::stopAll()
{
    stopRequested = true;

    // A generation may start a separation while we wait, so repeat until nothing is left.
    for (;;)
    {
        std::vector<Worker> running;

        {
            std::lock_guard<std::mutex> lock (mutex);
            // The list is swapped out under the lock and joined without it, so a running
            // generation can still call run to start a separation. That worker lands in the
            // emptied list and is joined on the next pass.
            running.swap (workers);
        }

        if (running.empty())
            return;

        for (auto& w : running)
            if (w.thread.joinable())
                w.thread.join();
    }
}
} // namespace ond::service
