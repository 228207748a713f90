#pragma once

#include <juce_core/juce_core.h>

#include <httplib.h>

#include <string>

namespace ond::service
{
/** JSON in and out of the service's HTTP handlers. Safe on any thread. */
namespace HttpReplies
{
/** A new empty JSON object. */
juce::var object();

/** Answers with `body` as one line of JSON. */
void sendJson (httplib::Response& res, int status, const juce::var& body);

/** Answers {"ok": false, "error": message} (and the same text as "detail", which the stem
    server's clients read). */
void sendError (httplib::Response& res, int status, const std::string& message);

/** Parses the request body as a JSON object; false when it is not one. */
bool parseObject (const httplib::Request& req, juce::var& out);

/** Whether the request's Content-Type is application/json (parameters such as charset allowed). */
bool isJsonRequest (const httplib::Request& req);

/** A string member of a JSON object, or "" when missing or not text. */
std::string text (const juce::var& object, const char* name);

/** HTML-escapes text for pages. */
std::string escapeHtml (const std::string& text);

/** Whether the request came over the loopback interface. */
bool fromLoopback (const httplib::Request& req);
} // namespace HttpReplies
} // namespace ond::service
