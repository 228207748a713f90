#pragma once

#include "ServiceContext.h"

#include <httplib.h>

namespace ond::service
{
/** The account service's JSON API: sign-in, heartbeat, sign-out, job authorisation and
    cancellation under "/api/". */
namespace AccountRoutes
{
void install (httplib::Server& server, ServiceContext& context);

/** The account members of a sign-in or heartbeat answer, added to `body`. */
void addAccountMembers (juce::var& body, const AccountStore::Account& account);
} // namespace AccountRoutes
} // namespace ond::service
