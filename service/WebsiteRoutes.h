#pragma once

#include "ServiceContext.h"

#include <httplib.h>

namespace ond::service
{
/** The website: home page (whose navigation the plug-in reads), sign-in, registration,
    account, pricing, credits and download pages, and the browser sign-in start page. */
namespace WebsiteRoutes
{
void install (httplib::Server& server, ServiceContext& context);
}
} // namespace ond::service
