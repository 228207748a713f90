/*
 * Serves the website and the start of the browser sign-in over httplib. Sign-in and form
 * registration create a "website" session whose token travels in the ond_session cookie; /me and
 * both /credits routes read it back through cookieSession and accountForSession. JSON registration
 * answers with the account and starts no session. The browser sign-in redirects a "browser"
 * session for the demo account to the plug-in's loopback listener, unless a test switch forces an
 * error.
 */
#include "WebsiteRoutes.h"

#include "AboutPicture.h"
#include "AccountRoutes.h"
#include "FormFields.h"
#include "HttpReplies.h"
#include "WebsitePages.h"

namespace ond::service::WebsiteRoutes
{
namespace
{
constexpr const char* kCookie = "ond_session";
// Credits given to each account created by registerAccount, which starts on the basic tier.
constexpr int kNewAccountCredits = 30;
// The browser sign-in only ever redirects to a port in this inclusive range of 20.
constexpr int kFirstListenerPort = 53680, kLastListenerPort = 53699; // the plug-in's sign-in listener

void sendPage (httplib::Response& res, int status, const std::string& html)
{
    res.status = status;
    res.set_content (html, "text/html; charset=utf-8");
}

// Returns the value of the ond_session cookie, or an empty string when the header lacks it.
std::string cookieSession (const httplib::Request& req)
{
    const auto cookies = req.get_header_value ("Cookie");
    const auto key = std::string (kCookie) + "=";
    auto pos = cookies.find (key);

    // A match counts only at the start of the header or after a space or ';'. In "xond_session=a;
    // ond_session=b" the first hit, preceded by 'x', is skipped and "b" is returned.
    while (pos != std::string::npos && pos > 0 && cookies[pos - 1] != ' ' && cookies[pos - 1] != ';')
        pos = cookies.find (key, pos + 1);

    if (pos == std::string::npos)
        return {};

    const auto start = pos + key.size();
    // With no ';' after the value, find gives npos and substr clamps the length, taking the rest
    // of the header.
    return cookies.substr (start, cookies.find (';', start) - start);
}

void startWebSession (ServiceContext& ctx, httplib::Response& res, int64_t accountId)
{
    const auto token = ctx.accounts.createSession (accountId, "website");
    // HttpOnly keeps the token from page scripts; SameSite=Lax keeps the cookie off most
    // cross-site subrequests.
    res.set_header ("Set-Cookie", std::string (kCookie) + "=" + token + "; Path=/; HttpOnly; SameSite=Lax");
    // 303 makes the browser follow with a GET to /me, which then sends the new cookie.
    res.set_redirect ("/me", 303);
}

bool isPlausibleEmail (const std::string& email)
{
    const auto at = email.find ('@');
    return email.size() <= 254 && at != std::string::npos && at > 0 && email.find ('.', at) != std::string::npos
           && email.find_first_of (" <>\"'\r\n") == std::string::npos;
}

// Letters, digits, '-' and '_' only, so the state can go into the callback query without escaping.
bool isCallbackState (const std::string& state)
{
    return ! state.empty() && state.size() <= 128
           && state.find_first_not_of ("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-_") == std::string::npos;
}

void registerAccount (ServiceContext& ctx, const httplib::Request& req, httplib::Response& res)
{
    const auto base = ctx.websiteUrl();
    // JSON clients get JSON errors and an account object; any other body is read as the HTML form.
    const bool json = req.get_header_value ("Content-Type").find ("application/json") != std::string::npos;
    std::string email, password, username;

    if (json)
    {
        juce::var body;
        if (! HttpReplies::parseObject (req, body))
            return HttpReplies::sendError (res, 400, "request body must be a JSON object");
        email = HttpReplies::text (body, "email");
        password = HttpReplies::text (body, "password");
        username = HttpReplies::text (body, "username");
    }
    else
    {
        const FormFields form (req);
        email = form.value ("email");
        password = form.value ("password");
        username = form.value ("username");
    }

    // Sends each refusal in the request's format: a JSON error, or the registration page again
    // with the message.
    auto refuse = [&] (int status, const std::string& error)
    {
        if (json)
            return HttpReplies::sendError (res, status, error);
        sendPage (res, status, WebsitePages::registration (base, error));
    };

    if (! isPlausibleEmail (email))
        return refuse (400, "Please enter a valid e-mail address");
    if (password.size() < 8 || password.size() > 200)
        return refuse (400, "The password needs 8 to 200 characters");
    if (username.size() > 100)
        return refuse (400, "The name is too long");

    if (username.empty())
        username = email.substr (0, email.find ('@'));

    // Any false from createAccount is answered with 409 and the duplicate-address message.
    if (! ctx.accounts.createAccount (email, password, username, "basic", kNewAccountCredits, false))
        return refuse (409, "An account with this e-mail exists already");

    // Looked up again to get the new account's id and members.
    const auto account = ctx.accounts.findByEmail (email);

    // Only the form path below sets the session cookie; JSON callers get the account members and
    // must sign in separately.
    if (json)
    {
        auto body = HttpReplies::object();
        body.getDynamicObject()->setProperty ("ok", true);
        AccountRoutes::addAccountMembers (body, *account);
        return HttpReplies::sendJson (res, 200, body);
    }

    startWebSession (ctx, res, account->id);
}

void googleStart (ServiceContext& ctx, const httplib::Request& req, httplib::Response& res)
{
    const auto portText = req.get_param_value ("port");
    const auto state = req.get_param_value ("state");
    const auto port = juce::String (portText).getIntValue();

    // Only the demo account named on the command line signs in this way, and only toward
    // the plug-in's own listener ports.
    if (ctx.options.demoEmail.empty())
        return HttpReplies::sendError (res, 404, "browser sign-in needs a demo account (--demo-account)");
    // containsOnly rejects text that getIntValue would still read as a number, such as "53680x";
    // together with the range, this pins the port to the plug-in's listeners.
    if (portText.empty() || ! juce::String (portText).containsOnly ("0123456789") || port < kFirstListenerPort
        || port > kLastListenerPort)
        return HttpReplies::sendError (res, 400, "port must be one of the plug-in's listener ports, "
                                                     + std::to_string (kFirstListenerPort) + " to "
                                                     + std::to_string (kLastListenerPort));
    if (! isCallbackState (state))
        return HttpReplies::sendError (res, 400, "state must be 1 to 128 letters, digits, '-' or '_'");

    // The callback always goes to the loopback listener of the plug-in that asked.
    auto target = "http://127.0.0.1:" + std::to_string (port) + "/callback?state=" + state;

    // A test armed with "google_error" for kind "google" or "*" gets the error redirect instead;
    // each request uses up one arming.
    if (ctx.switches.take ("google", "google_error"))
        return res.set_redirect (target + "&error=access_denied", 302);

    const auto account = ctx.accounts.findByEmail (ctx.options.demoEmail);
    if (! account)
        return HttpReplies::sendError (res, 500, "the demo account is missing");

    // The new "browser" session token is appended to the callback query as is.
    res.set_redirect (target + "&session=" + ctx.accounts.createSession (account->id, "browser"), 302);
}
} // namespace

void install (httplib::Server& server, ServiceContext& ctx)
{
    server.Get ("/", [&ctx] (const httplib::Request&, httplib::Response& res)
                { sendPage (res, 200, WebsitePages::home (ctx.websiteUrl())); });

    server.Get ("/login", [&ctx] (const httplib::Request&, httplib::Response& res)
                { sendPage (res, 200, WebsitePages::login (ctx.websiteUrl(), {})); });

    // Every failed check gets 401 with the same message, which does not say whether the e-mail or
    // the password was wrong.
    server.Post ("/login", [&ctx] (const httplib::Request& req, httplib::Response& res)
                 {
                     const FormFields form (req);
                     const auto account = ctx.accounts.checkPassword (form.value ("email"), form.value ("password"));
                     if (! account)
                         return sendPage (res, 401, WebsitePages::login (ctx.websiteUrl(), "Wrong e-mail or password"));
                     startWebSession (ctx, res, account->id);
                 });

    server.Get ("/register", [&ctx] (const httplib::Request&, httplib::Response& res)
                { sendPage (res, 200, WebsitePages::registration (ctx.websiteUrl(), {})); });

    server.Post ("/register", [&ctx] (const httplib::Request& req, httplib::Response& res) { registerAccount (ctx, req, res); });

    server.Get ("/me", [&ctx] (const httplib::Request& req, httplib::Response& res)
                {
                    // Without a valid session cookie, the visitor is sent to /login.
                    const auto account = ctx.accounts.accountForSession (cookieSession (req));
                    if (! account)
                        return res.set_redirect ("/login", 303);
                    sendPage (res, 200, WebsitePages::account (ctx.websiteUrl(), *account));
                });

    server.Get ("/pricing", [&ctx] (const httplib::Request&, httplib::Response& res)
                { sendPage (res, 200, WebsitePages::pricing (ctx.websiteUrl())); });

    server.Get ("/credits", [&ctx] (const httplib::Request& req, httplib::Response& res)
                {
                    const auto account = ctx.accounts.accountForSession (cookieSession (req));
                    // Signed-out visitors still get 200, with the sign-in prompt instead of the
                    // form.
                    sendPage (res, 200, WebsitePages::credits (ctx.websiteUrl(), account ? &*account : nullptr));
                });

    server.Post ("/credits", [&ctx] (const httplib::Request& req, httplib::Response& res)
                 {
                     const auto account = ctx.accounts.accountForSession (cookieSession (req));
                     if (! account)
                         return sendPage (res, 401, WebsitePages::credits (ctx.websiteUrl(), nullptr));

                     const auto amountText = FormFields (req).value ("amount");
                     const auto amount = juce::String (amountText).getIntValue();
                     // Only digit strings worth 1 to 10000 pass, such as "500"; "-5", "12abc" and
                     // "20000" get 400.
                     if (amountText.empty() || ! juce::String (amountText).containsOnly ("0123456789") || amount < 1 || amount > 10000)
                         return sendPage (res, 400, WebsitePages::message (ctx.websiteUrl(), "Credits", "Choose between 1 and 10000 credits"));

                     // After adding, a 303 sends the browser to /me, which shows the new total.
                     ctx.accounts.addCredits (account->id, amount);
                     res.set_redirect ("/me", 303);
                 });

    // The maker's picture on the plug-in's about panel.
    server.Get ("/about.png", [] (const httplib::Request&, httplib::Response& res)
                { res.set_content (AboutPicture::png(), "image/png"); });

    server.Get ("/download", [&ctx] (const httplib::Request&, httplib::Response& res)
                { sendPage (res, 200, WebsitePages::download (ctx.websiteUrl())); });

    // Called from the plug-in's browser, with port and state as query parameters.
    server.Get ("/api/auth/google/start", [&ctx] (const httplib::Request& req, httplib::Response& res) { googleStart (ctx, req, res); });
}
} // namespace ond::service::WebsiteRoutes
