/*
 * Registers the test-only admin endpoints on an httplib server. guarded wraps each action in a
 * handler that checks, in order, the client address, the Origin header, the content type and the
 * JSON body before calling the action with the service context. armSwitch and setAccount check
 * their own fields and answer through sendOk; the reset action disarms every switch.
 */
#include "AdminRoutes.h"

#include "HttpReplies.h"
#include "Tiers.h"

#include <algorithm>

namespace ond::service::AdminRoutes
{
namespace
{
using HttpReplies::sendError;
using HttpReplies::text;

void sendOk (httplib::Response& res)
{
    auto body = HttpReplies::object();
    body.getDynamicObject()->setProperty ("ok", true);
    HttpReplies::sendJson (res, 200, body);
}

void armSwitch (ServiceContext& ctx, const juce::var& body, httplib::Response& res)
{
    const auto kind = text (body, "kind"), name = text (body, "switch");
    const auto& names = TestSwitches::names();

    if (kind.empty())
        return sendError (res, 400, "kind is required");
    if (std::find (names.begin(), names.end(), name) == names.end())
        return sendError (res, 400, "unknown switch");

    // count defaults to 1 when absent. value is passed on as text, whatever JSON type it had.
    const auto count = body.hasProperty ("count") ? (int) body["count"] : 1;
    ctx.switches.arm (kind, name, count, body["value"].toString().toStdString());
    sendOk (res);
}

void setAccount (ServiceContext& ctx, const juce::var& body, httplib::Response& res)
{
    const auto tier = text (body, "tier");
    // credits must be a JSON integer: a number such as 5.5 or the string "5" is refused.
    if (findTier (tier) == nullptr || ! body["credits"].isInt())
        return sendError (res, 400, "tier must be basic, pro or max and credits a number");

    if (! ctx.accounts.setTierAndCredits (text (body, "email"), tier, (int) body["credits"]))
        return sendError (res, 404, "no such account");

    sendOk (res);
}
} // namespace

void install (httplib::Server& server, ServiceContext& ctx)
{
    // Each call builds a new handler around one action. ctx is captured by reference, so it must
    // outlive the server.
    auto guarded = [&ctx] (void (*action) (ServiceContext&, const juce::var&, httplib::Response&))
    {
        return [&ctx, action] (const httplib::Request& req, httplib::Response& res)
        {
            // The loopback check comes first, so a remote client learns nothing about the later
            // checks.
            if (! HttpReplies::fromLoopback (req))
                return sendError (res, 403, "the admin path answers loopback clients only");

            // A browser marks every cross-origin request with Origin; a form post cannot
            // send application/json.
            if (req.has_header ("Origin"))
                return sendError (res, 403, "the admin path refuses requests from web pages");
            if (! HttpReplies::isJsonRequest (req))
                return sendError (res, 415, "the admin path takes application/json only");

            juce::var body;
            if (! HttpReplies::parseObject (req, body))
                return sendError (res, 400, "request body must be a JSON object");

            action (ctx, body, res);
        };
    };

    server.Post ("/admin/switch", guarded (armSwitch));
    server.Post ("/admin/account", guarded (setAccount));
    // A capture-less lambda converts to the plain function pointer that guarded takes.
    server.Post ("/admin/reset", guarded ([] (ServiceContext& c, const juce::var&, httplib::Response& res)
                                          {
                                              c.switches.clear();
                                              sendOk (res);
                                          }));
}
} // namespace ond::service::AdminRoutes
