/*
 * Talks to the account service: each request posts JSON through a watched request, reads the body
 * under a size cap and parses it, and the static helpers decode answers, falling back to fixed
 * defaults when an answer is void, not an object or lacks a key. heartbeat joins these steps. It
 * posts the session token, judges the answer with isOk and fills State through parseState. On
 * failure it keeps the service's error text and leaves every field but `valid` as it was.
 */
#include "AuthClient.h"

#include "BoundedRead.h"
#include "JsonObject.h"

namespace ond
{
namespace
{
// Returns `fallback` when `object` is not an object (a void answer, an array, a string) or lacks
// `key`, so every reader below works on a failed or non-JSON answer without checks of its own.
juce::var member (const juce::var& object, const char* key, const juce::var& fallback)
{
    if (auto* obj = object.getDynamicObject())
        if (obj->hasProperty (key))
            return obj->getProperty (key);

    return fallback;
}

// A missing or non-object member becomes void, and member() on void gives each fallback, so an
// answer without "limits" yields maxParts 2 and maxRecordSec 45.
juce::var objectOrVoid (const juce::var& object, const char* key)
{
    const auto value = member (object, key, {});
    return value.isObject() ? value : juce::var();
}
} // namespace

void AuthClient::setBaseUrl (const juce::String& url)
{
    auto trimmed = url;

    while (trimmed.endsWithChar ('/'))
        trimmed = trimmed.dropLastCharacters (1);

    baseUrl = trimmed;
}

bool AuthClient::postJson (const juce::String& path, const juce::var& body, int& status, juce::var& answer) const
{
    // Reset first so each early false return leaves status 0 and answer void.
    status = 0;
    answer = juce::var();

    const auto json = juce::JSON::toString (body, true);
    // The body is sized by its UTF-8 byte count, not its character count, so non-ASCII text is
    // sent whole.
    const auto url = juce::URL (baseUrl + path).withPOSTData (juce::MemoryBlock (json.toRawUTF8(), json.getNumBytesAsUTF8()));

    int received = 0;
    WatchedRequest request (url, juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inPostData)
                                     .withExtraHeaders ("Content-Type: application/json\r\nAccept: application/json")
                                     .withConnectionTimeoutMs (timeoutMs)
                                     .withNumRedirectsToFollow (5)
                                     .withStatusCode (&received),
                            deadlineMs, stillWanted);

    if (request.body() == nullptr)
        return false;

    juce::String text;
    const auto complete = readTextBounded (request, text);

    // An answer cut off by the deadline or by an owner who gave up is no answer.
    if (! complete && ! request.live())
        return false;

    status = received;

    // A read that failed while the request stayed live (over kMaxAnswerBytes, or shorter than
    // announced) still returns true with the status, but the answer stays void.
    if (complete)
        answer = juce::JSON::parse (text);

    return true;
}

void AuthClient::parseState (const juce::var& account, State& state)
{
    state.email = member (account, "email", "").toString();
    state.username = member (account, "username", "").toString();
    state.tier = member (account, "tier", "basic").toString();
    state.tierLabel = member (account, "tier_label", "Basic").toString();
    state.credits = (int) member (account, "credits", 0);
    state.availableCredits = (int) member (account, "available_credits", 0);
    state.emailVerified = (bool) member (account, "email_verified", false);

    const auto limits = objectOrVoid (account, "limits");
    // Cleared first so a reused State keeps no instruments from an earlier answer; a missing or
    // non-array list leaves it empty.
    state.instruments.clear();

    if (const auto* list = member (limits, "instruments", {}).getArray())
        for (const auto& item : *list)
            state.instruments.add (item.toString());

    state.maxParts = (int) member (limits, "max_parts", 2);
    state.sunoStem = (bool) member (limits, "suno_stem", false);
    state.localStem = (bool) member (limits, "local_stem", true);
    state.maxRecordSec = (int) member (limits, "max_record_sec", 45);

    const auto costs = objectOrVoid (account, "costs");
    state.costGenerate = (int) member (costs, "generate", 10);
    state.costStemSuno = (int) member (costs, "stem_suno", 50);
    state.costStemLocal = (int) member (costs, "stem_local", 0);
}

bool AuthClient::isOk (int status, const juce::var& answer)
{
    const auto ok = member (answer, "ok", {});

    if (ok.isBool())
        return status == 200 && (bool) ok;

    const auto isNumber = ok.isInt() || ok.isInt64() || ok.isDouble();
    // Status 200 with "ok":1 succeeds; "ok":0, "ok":"yes" or a missing "ok" fails, and any status
    // but 200 fails whatever "ok" says.
    return status == 200 && isNumber && (double) ok != 0.0;
}

juce::String AuthClient::errorText (const juce::var& answer, const juce::String& fallback)
{
    const auto error = member (answer, "error", {});
    return error.isString() && error.toString().isNotEmpty() ? error.toString() : fallback;
}

bool AuthClient::heartbeat (State& state, juce::String& error)
{
    if (sessionToken.isEmpty())
    {
        error = "No session";
        return false;
    }

    int status = 0;
    juce::var answer;

    if (! postJson ("/api/auth/heartbeat", jsonObject ({ { "session_token", sessionToken } }), status, answer))
    {
        // A missing answer is reported apart from a refusal, and the token is kept.
        error = "offline";
        return false;
    }

    if (isOk (status, answer))
    {
        state.valid = true;
        parseState (answer, state);
        return true;
    }

    error = errorText (answer, "session invalid");

    if (status == 401)
        sessionToken.clear();

    // Only `valid` is reset; the other fields keep whatever the caller's State held.
    state.valid = false;
    return false;
}
} // namespace ond
