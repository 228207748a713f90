#pragma once

#include "ServiceContext.h"

#include <httplib.h>

#include <memory>
#include <thread>

namespace ond::service
{
/** The whole service: the account service and website on one loopback port, the stem
    server on another, sharing one ServiceContext. */
class Service
{
public:
    /** Opens the data folder and database and creates the demo account. Throws on failure. */
    explicit Service (const ServiceOptions& options);
    ~Service();

    /** Binds both ports on 127.0.0.1 and starts serving; false with `error` when a port is taken. */
    bool start (std::string& error);

    /** Stops serving, releases held requests and waits for running jobs. Idempotent. */
    void stop();

    ServiceContext& context() { return *ctx; }

private:
    std::unique_ptr<ServiceContext> ctx;
    httplib::Server website, stems;
    std::thread websiteThread, stemThread;
};
} // namespace ond::service
