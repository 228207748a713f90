/*
 * Implements the account service's POST handlers and registers them on an httplib server. Each
 * handler parses the JSON body through HttpReplies and works through ctx.accounts. It answers
 * either with sendError or with an object that carries ok: true. sessionAccount is the shared
 * first step of heartbeat, authorize and cancel: it sends the 400 or 401 itself, so those callers
 * just return when it yields nothing. authorize chains tier costing, test switches and the credit
 * hold, then returns an endpoint description encrypted for the session.
 */
#include "AccountRoutes.h"

#include "Crypto.h"
#include "HttpReplies.h"
#include "Tiers.h"

namespace ond::service::AccountRoutes
{
namespace
{
using HttpReplies::sendError;
using HttpReplies::text;

void set (juce::var& object, const char* name, const juce::var& value)
{
    object.getDynamicObject()->setProperty (name, value);
}

juce::var okBody()
{
    auto body = HttpReplies::object();
    set (body, "ok", true);
    return body;
}

/** Reads the JSON body and the session it names; answers the error itself when either is wrong. */
std::optional<AccountStore::Account> sessionAccount (ServiceContext& ctx, const httplib::Request& req,
                                                     httplib::Response& res, juce::var& body)
{
    if (! HttpReplies::parseObject (req, body))
    {
        sendError (res, 400, "request body must be a JSON object");
        return std::nullopt;
    }

    // An empty or missing token gets nothing back from accountForSession, so it ends in the 401
    // below.
    auto account = ctx.accounts.accountForSession (text (body, "session_token"));
    if (! account)
        sendError (res, 401, "session invalid");

    return account;
}

void login (ServiceContext& ctx, const httplib::Request& req, httplib::Response& res)
{
    juce::var body;
    if (! HttpReplies::parseObject (req, body))
        return sendError (res, 400, "request body must be a JSON object");

    const auto email = text (body, "email"), password = text (body, "password");
    if (email.empty() || password.empty())
        return sendError (res, 400, "email and password are required");

    const auto account = ctx.accounts.checkPassword (email, password);
    // An unknown e-mail and a wrong password give the same 401 text, because checkPassword returns
    // nothing in both cases.
    if (! account)
        return sendError (res, 401, "Wrong e-mail or password");

    auto answer = okBody();
    // The plain session token leaves the service only in this answer; the store keeps just its
    // SHA-256 digest.
    set (answer, "session_token", juce::String (ctx.accounts.createSession (account->id, text (body, "machine_id"))));
    addAccountMembers (answer, *account);
    HttpReplies::sendJson (res, 200, answer);
}

void heartbeat (ServiceContext& ctx, const httplib::Request& req, httplib::Response& res)
{
    juce::var body;
    if (const auto account = sessionAccount (ctx, req, res, body))
    {
        auto answer = okBody();
        addAccountMembers (answer, *account);
        HttpReplies::sendJson (res, 200, answer);
    }
}

void logout (ServiceContext& ctx, const httplib::Request& req, httplib::Response& res)
{
    juce::var body;
    if (! HttpReplies::parseObject (req, body))
        return sendError (res, 400, "request body must be a JSON object");

    // Answers ok even when the token names no session, since the delete then simply matches
    // nothing.
    ctx.accounts.endSession (text (body, "session_token"));
    HttpReplies::sendJson (res, 200, okBody());
}

void authorize (ServiceContext& ctx, const httplib::Request& req, httplib::Response& res)
{
    juce::var body;
    const auto account = sessionAccount (ctx, req, res, body);
    if (! account)
        return;

    const auto kind = text (body, "kind");
    const auto* tier = findTier (account->tier);
    // A missing tier and an unknown kind both give -1, which becomes a 400 below. That early
    // return also guarantees that tier is non-null when allows is called.
    const auto cost = tier != nullptr ? tier->costOf (kind) : -1;

    if (cost < 0)
        return sendError (res, 400, "unknown job kind");

    // Armed test switches are checked before the real rules, so a test can force a 402 or 403 for
    // one kind.
    if (ctx.switches.take (kind, "refuse_credits"))
        return sendError (res, 402, "insufficient credits");

    if (ctx.switches.take (kind, "refuse_forbidden") || ! tier->allows (kind))
        return sendError (res, 403, "This job is not part of your membership");

    std::string jobToken;
    // The balance check and the hold happen together under the database lock in authorizeJob, so
    // two concurrent authorisations cannot both spend the same credits.
    if (ctx.accounts.authorizeJob (account->id, kind, cost, jobToken) != AccountStore::Refusal::none)
        return sendError (res, 402, "insufficient credits");

    // Three kinds are marked as generation-service endpoints and every other allowed kind as
    // "stem"; both point at the same ctx.stemUrl().
    const bool generationService = kind == "generate" || kind == "stem_suno" || kind == "stem_reuse";
    auto endpoint = HttpReplies::object();
    set (endpoint, "url", juce::String (ctx.stemUrl()));
    set (endpoint, "endpoint_kind", generationService ? "suno" : "stem");
    // The endpoint JSON is written on one line and encrypted with a key derived from the session
    // token the client sent.
    const auto plain = juce::JSON::toString (endpoint, true).toStdString();

    auto answer = okBody();
    set (answer, "job_token", juce::String (jobToken));
    set (answer, "cost", cost);
    set (answer, "endpoint_enc", juce::String (Crypto::encryptForSession (plain, text (body, "session_token"))));
    HttpReplies::sendJson (res, 200, answer);
}

void cancel (ServiceContext& ctx, const httplib::Request& req, httplib::Response& res)
{
    juce::var body;
    const auto account = sessionAccount (ctx, req, res, body);
    if (! account)
        return;

    // Only this account's tokens that are still authorised or used match, so another account's
    // token or an ended job gives the 404.
    const auto ticket = ctx.accounts.cancelJob (account->id, text (body, "job_token"));
    if (! ticket)
        return sendError (res, 404, "no such job to cancel");

    // The credits are back; the job's work stops and it delivers nothing.
    ctx.jobs.cancelTicket (*ticket);

    HttpReplies::sendJson (res, 200, okBody());
}

using Handler = void (*) (ServiceContext&, const httplib::Request&, httplib::Response&);
} // namespace

void addAccountMembers (juce::var& body, const AccountStore::Account& account)
{
    const auto* tier = findTier (account.tier);
    // An account with an unknown tier name is reported with the first tier's name, limits and
    // costs; its stored tier is not changed.
    const auto& t = tier != nullptr ? *tier : allTiers().front();

    set (body, "email", juce::String (account.email));
    set (body, "username", juce::String (account.username));
    set (body, "tier", juce::String (t.name));
    set (body, "tier_label", juce::String (t.label));
    set (body, "credits", account.credits);
    // The available figure subtracts credits held by unfinished jobs: for example, a balance of
    // 100 with one 30-credit job authorised gives 70.
    set (body, "available_credits", account.availableCredits());
    set (body, "email_verified", account.emailVerified);

    juce::Array<juce::var> instruments;
    for (auto& i : t.instruments)
        instruments.add (juce::String (i));

    auto limits = HttpReplies::object();
    set (limits, "instruments", instruments);
    set (limits, "max_parts", t.maxParts);
    set (limits, "suno_stem", t.sunoStem);
    set (limits, "local_stem", t.localStem);
    set (limits, "max_record_sec", t.maxRecordSec);
    set (body, "limits", limits);

    auto costs = HttpReplies::object();
    set (costs, "generate", t.costGenerate);
    set (costs, "stem_suno", t.costStemSuno);
    set (costs, "stem_local", t.costStemLocal);
    set (body, "costs", costs);
}

void install (httplib::Server& server, ServiceContext& context)
{
    const std::pair<const char*, Handler> routes[] = {
        { "/api/auth/login", login },         { "/api/auth/heartbeat", heartbeat }, { "/api/auth/logout", logout },
        { "/api/job/authorize", authorize }, { "/api/job/cancel", cancel },
    };

    // Each lambda gets its own copy of handler, but it captures context by reference, so the
    // context must outlive the server.
    for (auto& [path, handler] : routes)
        server.Post (path, [&context, handler = handler] (const httplib::Request& req, httplib::Response& res)
                     { handler (context, req, res); });
}
} // namespace ond::service::AccountRoutes
