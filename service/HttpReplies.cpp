/*
 * Stateless helpers for the HTTP handlers. They build and send JSON replies, parse JSON request
 * bodies and read their string members, escape text for HTML pages and recognise loopback clients.
 */
#include "HttpReplies.h"

namespace ond::service::HttpReplies
{
juce::var object()
{
    return juce::var (new juce::DynamicObject());
}

void sendJson (httplib::Response& res, int status, const juce::var& body)
{
    res.status = status;
    // The status is set first, and toString's second argument puts the whole body on one line.
    res.set_content (juce::JSON::toString (body, true).toStdString(), "application/json");
}

void sendError (httplib::Response& res, int status, const std::string& message)
{
    auto body = object();
    body.getDynamicObject()->setProperty ("ok", false);
    body.getDynamicObject()->setProperty ("error", juce::String (message));
    body.getDynamicObject()->setProperty ("detail", juce::String (message));
    sendJson (res, status, body);
}

bool parseObject (const httplib::Request& req, juce::var& out)
{
    out = juce::var();
    const auto text = juce::String::fromUTF8 (req.body.data(), (int) req.body.size());
    // Arrays, scalars and unparsable text all give false; `out` may then hold a parsed non-object
    // value.
    return juce::JSON::parse (text, out).wasOk() && out.isObject();
}

bool isJsonRequest (const httplib::Request& req)
{
    // Parameters are cut off, so "application/json; charset=utf-8" matches. A missing header gives
    // "" and false.
    const auto type = juce::String (req.get_header_value ("Content-Type")).upToFirstOccurrenceOf (";", false, false).trim();
    return type.equalsIgnoreCase ("application/json");
}

std::string text (const juce::var& object, const char* name)
{
    const auto& value = object[name];
    // A numeric member such as 5 gives "" rather than "5".
    return value.isString() ? value.toString().toStdString() : std::string();
}

std::string escapeHtml (const std::string& text)
{
    std::string out;

    for (auto c : text)
    {
        // The five characters special in HTML text and attribute values are replaced. Bytes of
        // multi-byte UTF-8 never equal them, so they pass through unchanged.
        switch (c)
        {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }

    return out;
}

bool fromLoopback (const httplib::Request& req)
{
    // Only these three literal strings match: IPv4 loopback, IPv6 loopback and the IPv4-mapped
    // form. Other 127.x addresses do not.
    return req.remote_addr == "127.0.0.1" || req.remote_addr == "::1" || req.remote_addr == "::ffff:127.0.0.1";
}
} // namespace ond::service::HttpReplies
