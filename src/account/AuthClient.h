#pragma once

#include "account/RequestDeadlines.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace ond
{
/** The plug-in's client of the account service: JSON over HTTP POST under `baseUrl`.

    It has no lock of its own. The processor calls it only on worker threads and only
    while holding its authLock, which also guards `baseUrl` and `sessionToken`. Every
    call blocks for the network exchange, so none may run on the message or audio thread.
*/
class AuthClient
{
public:
    /** The account as the service reports it; a plain value copied between threads. */
    struct State
    {
        bool valid = false;
        juce::String email, username, tier, tierLabel;
        int credits = 0;
        int availableCredits = 0;
        bool emailVerified = false;
        juce::StringArray instruments;
        int maxParts = 2;
        bool sunoStem = false;
        bool localStem = true;
        int maxRecordSec = 45;
        int costGenerate = 10;
        int costStemSuno = 50;
        int costStemLocal = 0;
    };

    /** The outcome of one job authorisation: the job's token, cost and server address. */
    struct Authorized
    {
        bool ok = false;
        juce::String error;
        juce::String jobToken;
        juce::String endpoint;
        juce::String endpointKind;
        int cost = 0;
        int httpStatus = 0;   ///< 0 when the service gave no answer
    };

    static constexpr const char* pluginVersion = "2.4.17";

    /** Sets the base URL with every trailing "/" removed, so paths append cleanly. */
    void setBaseUrl (const juce::String& url);

    /** Posts `body` as JSON to baseUrl + path. Returns false when no whole answer arrived
        (no connection, or one cut off by `deadlineMs` or by `stillWanted`); then `status`
        is 0 and `answer` void. Otherwise `status` is the HTTP status and `answer` the
        parsed JSON (void when the text is not JSON or larger than kMaxAnswerBytes).
    */
    bool postJson (const juce::String& path, const juce::var& body, int& status, juce::var& answer) const;

    /** Fills every member of `state` but `valid` from an account object; missing keys
        take the defaults the service contract names.
    */
    static void parseState (const juce::var& account, State& state);

    /** True when an answer is a success: status 200 and "ok" true or a non-zero number. */
    static bool isOk (int status, const juce::var& answer);

    /** The answer's "error" text, or `fallback` when it has none. */
    static juce::String errorText (const juce::var& answer, const juce::String& fallback);

    /** Checks the session. True with `state` filled on success; otherwise false with
        `error` set ("No session", "offline" or the service's text). Only an HTTP 401
        clears `sessionToken`, so a passing fault never ends the session.
    */
    bool heartbeat (State& state, juce::String& error);

    juce::String baseUrl { ONDALURE_SERVICE_URL };
    juce::String sessionToken;
    int timeoutMs = 30000;   ///< connection and stall time-out of one request
    int deadlineMs = RequestDeadline::answerMs; ///< the longest one request may take in all

    /** Checked throughout every request: once it returns false, the request under way is
        abandoned as if no answer had come. Called on the request's watch thread too; must
        not block. Empty means always wanted.
    */
    std::function<bool()> stillWanted;
};
} // namespace ond
