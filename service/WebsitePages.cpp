/*
 * Builds the HTML of each website page as one string. Every page goes through page, which wraps a
 * body in the shared style sheet and a bar of absolute navigation links. The per-page functions
 * only build their body, escaping any text that comes from an account or an error. Their forms
 * post back to relative paths served by the website routes.
 */
#include "WebsitePages.h"

#include "HttpReplies.h"
#include "Tiers.h"

namespace ond::service::WebsitePages
{
namespace
{
using HttpReplies::escapeHtml;

// An empty error yields no paragraph at all, so a freshly loaded form shows no blank error line.
std::string errorLine (const std::string& error)
{
    return error.empty() ? std::string() : "<p class=\"error\">" + escapeHtml (error) + "</p>";
}
} // namespace

// The title is escaped for both the head and the h1, while baseUrl and bodyHtml are inserted as
// given.
std::string page (const std::string& baseUrl, const std::string& title, const std::string& bodyHtml)
{
    // The plug-in reads its addresses from this navigation: each link is an element marked
    // class="item" whose href is absolute and whose label is the link text.
    return "<!doctype html><html><head><meta charset=\"utf-8\"><title>Ondalure - " + escapeHtml (title)
           + "</title><style>body{font-family:sans-serif;background:#0e2a33;color:#eaf6f8;margin:0}"
             "nav{background:#2c6175;padding:12px}nav a{color:#eaf6f8;margin-right:18px;text-decoration:none}"
             "main{padding:24px;max-width:720px}input,select,button{font-size:16px;margin:4px 0}"
             ".error{color:#ff8a80}td,th{padding:4px 12px;text-align:left}</style></head><body>"
             "<nav class=\"menu\">"
             "<a class=\"item\" href=\"" + baseUrl + "/\">Home</a>"
             "<a class=\"item\" href=\"" + baseUrl + "/login\">Login</a>"
             "<a class=\"item\" href=\"" + baseUrl + "/register\">Register</a>"
             "<a class=\"item\" href=\"" + baseUrl + "/pricing\">Pricing</a>"
             "<a class=\"item\" href=\"" + baseUrl + "/credits\">Credits</a>"
             "<a class=\"item\" href=\"" + baseUrl + "/download\">Download</a>"
             "<a class=\"item\" href=\"" + baseUrl + "/me\">Account</a>"
             "</nav><main><h1>" + escapeHtml (title) + "</h1>" + bodyHtml + "</main></body></html>";
}

std::string home (const std::string& baseUrl)
{
    return page (baseUrl, "Ondalure",
                 "<p>Record a take in your DAW, get new arrangements of it, split them into stems and line them up "
                 "with your playing.</p><p>This is the local Ondalure service: accounts, credits and the stem server "
                 "run on this machine.</p>");
}

// The form posts e-mail and password to /login; a failed check renders this page again with the
// error filled in.
std::string login (const std::string& baseUrl, const std::string& error)
{
    return page (baseUrl, "Sign in",
                 errorLine (error)
                     + "<form method=\"post\" action=\"/login\">"
                       "<p><label>E-mail<br><input name=\"email\" type=\"email\" required></label></p>"
                       "<p><label>Password<br><input name=\"password\" type=\"password\" required></label></p>"
                       "<p><button type=\"submit\">Sign in</button></p></form>");
}

// minlength and required only guide the browser; the 8-character minimum is checked again when the
// form is posted.
std::string registration (const std::string& baseUrl, const std::string& error)
{
    return page (baseUrl, "Create an account",
                 errorLine (error)
                     + "<form method=\"post\" action=\"/register\">"
                       "<p><label>E-mail<br><input name=\"email\" type=\"email\" required></label></p>"
                       "<p><label>Name<br><input name=\"username\"></label></p>"
                       "<p><label>Password (at least 8 characters)<br><input name=\"password\" type=\"password\" "
                       "minlength=\"8\" required></label></p>"
                       "<p><button type=\"submit\">Create account</button></p></form>");
}

// Shows both the stored credit count and the figure returned by availableCredits, which can
// differ.
std::string account (const std::string& baseUrl, const AccountStore::Account& a)
{
    // An unknown tier name falls back to showing the raw name instead of a label.
    const auto* tier = findTier (a.tier);
    return page (baseUrl, "Your account",
                 "<table><tr><th>E-mail</th><td>" + escapeHtml (a.email) + "</td></tr><tr><th>Name</th><td>"
                     + escapeHtml (a.username) + "</td></tr><tr><th>Membership</th><td>"
                     + escapeHtml (tier != nullptr ? tier->label : a.tier) + "</td></tr><tr><th>Credits</th><td>"
                     + std::to_string (a.credits) + "</td></tr><tr><th>Available credits</th><td>"
                     + std::to_string (a.availableCredits()) + "</td></tr></table><p><a href=\"/credits\">Add credits</a></p>");
}

std::string pricing (const std::string& baseUrl)
{
    // One table row per tier; the instruments are joined with commas, so basic shows "Guitar,
    // Bass, Drums".
    std::string rows;
    for (auto& t : allTiers())
    {
        std::string instruments;
        for (auto& i : t.instruments)
            instruments += (instruments.empty() ? "" : ", ") + i;

        // Labels and instruments come from the fixed tier table and are inserted without escaping.
        rows += "<tr><td>" + t.label + "</td><td>" + std::to_string (t.monthlyPrice) + " / month</td><td>"
                + std::to_string (t.maxParts) + "</td><td>" + std::to_string (t.maxRecordSec) + " s</td><td>"
                + instruments + "</td><td>" + (t.sunoStem ? "yes" : "no") + "</td><td>"
                + std::to_string (t.costGenerate) + "</td><td>" + std::to_string (t.costStemSuno) + "</td></tr>";
    }

    return page (baseUrl, "Pricing",
                 "<table><tr><th>Membership</th><th>Price</th><th>Parts</th><th>Longest take</th><th>Instruments</th>"
                 "<th>Max-quality stems</th><th>Credits per generation</th><th>Credits per Max stem</th></tr>"
                     + rows + "</table><p>Stems separated by the stem server cost no credits.</p>");
}

// Without an account (a null pointer) only a sign-in link is shown, and no form.
std::string credits (const std::string& baseUrl, const AccountStore::Account* a)
{
    if (a == nullptr)
        return page (baseUrl, "Credits", "<p><a href=\"/login\">Sign in</a> to add credits.</p>");

    // The select offers three amounts, but the post handler accepts any whole number from 1 to
    // 10000.
    return page (baseUrl, "Credits",
                 "<p>You have " + std::to_string (a->availableCredits()) + " credits available.</p>"
                     "<form method=\"post\" action=\"/credits\"><select name=\"amount\">"
                     "<option>100</option><option>500</option><option>1000</option></select> "
                     "<button type=\"submit\">Add credits</button></form>");
}

std::string download (const std::string& baseUrl)
{
    return page (baseUrl, "Download",
                 "<p>Ondalure is built from source: <code>bash scripts/build.sh</code> writes the VST3 bundle to "
                 "<code>build/src/Ondalure_artefacts/Release/VST3/Ondalure.vst3</code>. Copy it to "
                 "<code>~/.vst3</code> and rescan plug-ins in your DAW.</p>");
}

// The text is escaped so it may carry any wording; the title is escaped inside page.
std::string message (const std::string& baseUrl, const std::string& title, const std::string& text)
{
    return page (baseUrl, title, "<p>" + escapeHtml (text) + "</p>");
}
} // namespace ond::service::WebsitePages
