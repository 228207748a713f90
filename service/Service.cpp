#include "Service.h"

#include "AccountRoutes.h"
#include "AdminRoutes.h"
#include "HttpReplies.h"
#include "StemRoutes.h"
#include "WebsiteRoutes.h"

#include <cstdio>
#include <mutex>

namespace ond::service
{
namespace
{
constexpr int kDemoCredits = 1000;
constexpr size_t kRequestThreads = 32;

ServiceOptions withFolders (ServiceOptions options)
{
    if (! options.dataFolder.createDirectory() || ! options.dataFolder.getChildFile ("jobs").createDirectory()
        || ! options.dataFolder.getChildFile ("clips").createDirectory())
        throw std::runtime_error ("cannot create the data folder " + options.dataFolder.getFullPathName().toStdString());
    return options;
}

/** When the request being handled on this thread arrived (its headers read), in milliseconds of
    the monotonic clock. */
thread_local double requestArrivedMs = 0.0;

/** One line on stdout per answered request: "request ARRIVED ANSWERED METHOD PATH STATUS", the
    times in milliseconds of the monotonic clock (the one juce::Time::getMillisecondCounterHiRes
    reads in every process), the answer's time taken once it is written. A benchmark tells the
    service's time from its client's with it. */
void logRequests (httplib::Server& server)
{
    server.set_pre_routing_handler ([] (const httplib::Request&, httplib::Response&)
    {
        requestArrivedMs = juce::Time::getMillisecondCounterHiRes();
        return httplib::Server::HandlerResponse::Unhandled;
    });

    server.set_logger ([] (const httplib::Request& req, const httplib::Response& res)
    {
        static std::mutex lock;
        const std::lock_guard<std::mutex> one (lock);
        std::printf ("request %.3f %.3f %s %s %d\n", requestArrivedMs, juce::Time::getMillisecondCounterHiRes(),
                     req.method.c_str(), req.path.c_str(), res.status);
        std::fflush (stdout);
    });
}

void configure (httplib::Server& server, size_t maxPayload)
{
    server.new_task_queue = [] { return new httplib::ThreadPool (kRequestThreads); };
    server.set_payload_max_length (maxPayload);

    // Every refusal, including those httplib makes itself (unknown path, body too large), is JSON.
    server.set_error_handler ([] (const httplib::Request&, httplib::Response& res)
    {
        if (res.body.empty())
            HttpReplies::sendError (res, res.status, res.status == 413 ? "upload too large"
                                                   : res.status == 404 ? "not found"
                                                                       : "bad request");
    });

    server.set_exception_handler ([] (const httplib::Request&, httplib::Response& res, std::exception_ptr)
                                  { HttpReplies::sendError (res, 500, "internal error"); });
}
} // namespace

Service::Service (const ServiceOptions& options) : ctx (std::make_unique<ServiceContext> (withFolders (options)))
{
    if (! options.demoEmail.empty())
        ctx->accounts.resetAccount (options.demoEmail, options.demoPassword, "max", kDemoCredits);

    const auto maxPayload = (size_t) options.maxUploadMegabytes * 1024 * 1024;
    configure (website, maxPayload);
    configure (stems, maxPayload);

    if (options.logRequests)
    {
        logRequests (website);
        logRequests (stems);
    }

    AccountRoutes::install (website, *ctx);
    WebsiteRoutes::install (website, *ctx);
    if (options.testSwitches)
        AdminRoutes::install (website, *ctx);
    StemRoutes::install (stems, *ctx);
}

Service::~Service()
{
    stop();
}

bool Service::start (std::string& error)
{
    if (! website.bind_to_port ("127.0.0.1", ctx->options.port))
    {
        error = "cannot listen on 127.0.0.1:" + std::to_string (ctx->options.port);
        return false;
    }

    if (! stems.bind_to_port ("127.0.0.1", ctx->options.stemPort))
    {
        error = "cannot listen on 127.0.0.1:" + std::to_string (ctx->options.stemPort);
        website.stop();
        return false;
    }

    websiteThread = std::thread ([this] { website.listen_after_bind(); });
    stemThread = std::thread ([this] { stems.listen_after_bind(); });
    return true;
}

void Service::stop()
{
    ctx->switches.shutdown();
    ctx->jobs.stopAll();
    website.stop();
    stems.stop();

    if (websiteThread.joinable())
        websiteThread.join();
    if (stemThread.joinable())
        stemThread.join();
}
} // namespace ond::service
