#pragma once

#include "ServiceContext.h"

#include <httplib.h>

namespace ond::service
{
/** The stem server: job submission ("/detect_vocals", "/devocal", "/generate", "/stem"),
    "/health", "/status/<job id>", the captcha page "/captcha/<job id>" and
    "/download/<job id>/<name>". A submission spends its job token once; the token must be of
    the kind the endpoint runs. */
namespace StemRoutes
{
void install (httplib::Server& server, ServiceContext& context);
}
} // namespace ond::service
