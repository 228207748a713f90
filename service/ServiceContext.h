#pragma once

#include "AccountStore.h"
#include "ClipCatalog.h"
#include "Database.h"
#include "JobRegistry.h"
#include "ServiceOptions.h"
#include "TestSwitches.h"

#include <string>

namespace ond::service
{
/** Everything the request handlers and job workers share. Each member is safe on any thread. */
struct ServiceContext
{
    explicit ServiceContext (const ServiceOptions& serviceOptions)
        : options (serviceOptions),
          database (serviceOptions.dataFolder.getChildFile ("service.db").getFullPathName().toStdString()),
          accounts (database, serviceOptions.sessionIdleSeconds),
          clips (serviceOptions.dataFolder.getChildFile ("clips"), database),
          jobs (serviceOptions.dataFolder.getChildFile ("jobs"))
    {
    }

    /** Base address of the account service and website, without a trailing "/". */
    std::string websiteUrl() const { return "http://127.0.0.1:" + std::to_string (options.port); }

    /** Base address of the stem server, handed out by job authorisation. */
    std::string stemUrl() const { return "http://" + options.stemHost + ":" + std::to_string (options.stemPort); }

    const ServiceOptions options;
    Database database;
    AccountStore accounts;
    ClipCatalog clips;
    TestSwitches switches;
    JobRegistry jobs; // last, so that its workers stop before anything they use goes away
};
} // namespace ond::service
