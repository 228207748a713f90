#pragma once

#include "ServiceContext.h"

#include <httplib.h>

namespace ond::service
{
/** Test switches under "/admin/", installed only when the service runs with --test-switches.
    They answer only loopback clients, only bodies sent as application/json and only requests
    without an Origin header, so a web page in the user's browser cannot reach them:
    - POST /admin/switch {"kind", "switch", "count", "value"} arms a fault (TestSwitches);
    - POST /admin/reset disarms every fault;
    - POST /admin/account {"email", "tier", "credits"} sets an account's tier and balance
      and releases the credits its unfinished jobs hold. */
namespace AdminRoutes
{
void install (httplib::Server& server, ServiceContext& context);
}
} // namespace ond::service
