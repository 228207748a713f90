#pragma once

#include "ServiceContext.h"

#include <httplib.h>

namespace ond::service
{
/** Test switches under "/admin/", answered only to loopback clients:
    - POST /admin/switch {"kind", "switch", "count", "value"} arms a fault (TestSwitches);
    - POST /admin/reset disarms every fault;
    - POST /admin/account {"email", "tier", "credits"} sets an account's tier and balance
      and releases the credits its unfinished jobs hold. */
namespace AdminRoutes
{
void install (httplib::Server& server, ServiceContext& context);
}
} // namespace ond::service
