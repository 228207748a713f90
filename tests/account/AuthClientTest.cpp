/*
 * Unit tests of AuthClient: trimming of the base URL, parseState defaults and full parsing,
 * heartbeat answers from a ScriptedPeer and what each one does to the session token, and the
 * bounds postJson puts on an answer's size and duration. Every case builds its own client and
 * peer, so no state carries from one case to the next.
 */
#include "account/AuthClient.h"

#include "ScriptedPeer.h"

#include <gtest/gtest.h>

using ond::AuthClient;
using ondtest::ScriptedPeer;

TEST (AuthClientBaseUrl, TrailingSlashesAreTrimmed)
{
    // Every run of trailing slashes is dropped, also after a path. For example "...:8000///" is
    // stored as "...:8000", so appending "/api/auth/login" gives no double slash.
    const struct { const char* given; const char* stored; } cases[] = {
        { "http://127.0.0.1:8000", "http://127.0.0.1:8000" },
        { "http://127.0.0.1:8000/", "http://127.0.0.1:8000" },
        { "http://127.0.0.1:8000///", "http://127.0.0.1:8000" },
        { "http://127.0.0.1:8000/base/", "http://127.0.0.1:8000/base" },
    };

    for (const auto& c : cases)
    {
        AuthClient client;
        client.setBaseUrl (c.given);
        EXPECT_EQ (client.baseUrl, c.stored) << c.given;
        EXPECT_EQ (client.baseUrl + "/api/auth/login", juce::String (c.stored) + "/api/auth/login");
    }
}

TEST (AuthClientParseState, MissingMembersTakeTheirDefaults)
{
    AuthClient::State state;
    // The stale entry shows that parseState replaces the instrument list rather than appending to
    // it.
    state.instruments.add ("stale");
    // The JSON gives only ok and a string for instruments, so every other member must take the
    // default asserted below.
    AuthClient::parseState (juce::JSON::parse (R"({"ok": true, "limits": {"instruments": "drums"}})"), state);

    EXPECT_EQ (state.email, "");
    EXPECT_EQ (state.tier, "basic");
    EXPECT_EQ (state.tierLabel, "Basic");
    EXPECT_EQ (state.credits, 0);
    EXPECT_EQ (state.availableCredits, 0);
    EXPECT_TRUE (state.instruments.isEmpty()) << "a string instead of an array gives no instruments";
    EXPECT_EQ (state.maxParts, 2);
    EXPECT_EQ (state.maxRecordSec, 45);
    EXPECT_TRUE (state.localStem);
    EXPECT_FALSE (state.sunoStem);
    EXPECT_EQ (state.costGenerate, 10);
    EXPECT_EQ (state.costStemSuno, 50);
    EXPECT_EQ (state.costStemLocal, 0);
}

TEST (AuthClientParseState, ReadsEveryMember)
{
    AuthClient::State state;
    AuthClient::parseState (juce::JSON::parse (R"({
        "email": "a@b.c", "username": "ann", "tier": "max", "tier_label": "Max",
        "credits": 120, "available_credits": 100, "email_verified": true,
        "limits": {"instruments": ["Drums", "Bass"], "max_parts": 20, "suno_stem": true,
                   "local_stem": false, "max_record_sec": 300},
        "costs": {"generate": 5, "stem_suno": 40, "stem_local": 2}})"), state);

    EXPECT_EQ (state.email, "a@b.c");
    EXPECT_EQ (state.username, "ann");
    EXPECT_EQ (state.tier, "max");
    EXPECT_EQ (state.tierLabel, "Max");
    EXPECT_EQ (state.credits, 120);
    EXPECT_EQ (state.availableCredits, 100);
    EXPECT_TRUE (state.emailVerified);
    EXPECT_EQ (state.instruments, juce::StringArray ({ "Drums", "Bass" }));
    EXPECT_EQ (state.maxParts, 20);
    EXPECT_TRUE (state.sunoStem);
    EXPECT_FALSE (state.localStem);
    EXPECT_EQ (state.maxRecordSec, 300);
    EXPECT_EQ (state.costGenerate, 5);
    EXPECT_EQ (state.costStemSuno, 40);
    EXPECT_EQ (state.costStemLocal, 2);
    // A fully parsed state still leaves valid false.
    EXPECT_FALSE (state.valid) << "valid is the caller's to set";
}

TEST (AuthClientHeartbeat, EmptySessionSendsNothing)
{
    ScriptedPeer peer;
    AuthClient client;
    client.setBaseUrl (peer.url());

    AuthClient::State state;
    juce::String error;
    // With an empty token heartbeat fails before sending anything, which the zero hit count
    // confirms.
    EXPECT_FALSE (client.heartbeat (state, error));
    EXPECT_EQ (error, "No session");
    EXPECT_EQ (peer.hits ("/api/auth/heartbeat"), 0);
}

TEST (AuthClientHeartbeat, AnswersAndWhatTheyDoToTheSession)
{
    // Each row gives the reply's status and body, the expected result and error text, and whether
    // the token survives.
    const struct
    {
        const char* name;
        int status;
        std::string body;
        bool success;
        const char* error;
        bool tokenKept;
    } cases[] = {
        { "ok, no account members", 200, R"({"ok": true})", true, "", true },
        { "ok as a number", 200, R"({"ok": 1})", true, "", true },
        { "ok zero", 200, R"({"ok": 0, "error": "nope"})", false, "nope", true },
        { "ok missing", 200, R"({"tier": "max"})", false, "session invalid", true },
        { "not JSON", 200, "<html>hello</html>", false, "session invalid", true },
        { "403 with text", 403, R"({"error": "machine blocked"})", false, "machine blocked", true },
        { "500", 500, R"({"error": "db down"})", false, "db down", true },
        { "401 without body", 401, "", false, "session invalid", false },
        { "401 with text", 401, R"({"error": "expired"})", false, "expired", false },
    };

    // Only a 401 clears the token; 403, 500 and malformed answers keep it. The error text comes
    // from the body's "error" member when there is one, otherwise it is "session invalid". A
    // nonzero number counts as ok.
    for (const auto& c : cases)
    {
        ScriptedPeer peer;
        peer.reply ("/api/auth/heartbeat", c.status, c.body);

        AuthClient client;
        client.setBaseUrl (peer.url());
        client.sessionToken = "tok-123";

        AuthClient::State state;
        juce::String error;
        EXPECT_EQ (client.heartbeat (state, error), c.success) << c.name;
        EXPECT_EQ (state.valid, c.success) << c.name;
        EXPECT_EQ (error, juce::String (c.error)) << c.name;
        EXPECT_EQ (client.sessionToken.isNotEmpty(), c.tokenKept) << c.name;

        // An ok answer without account members leaves the defaults, such as tier "basic" and
        // maxParts 2.
        if (c.success)
        {
            EXPECT_EQ (state.tier, "basic") << c.name;
            EXPECT_EQ (state.maxParts, 2) << c.name;
        }

        // Every case posts the token as "session_token" in a JSON body, with JSON Content-Type and
        // Accept headers.
        EXPECT_EQ (peer.lastJson ("/api/auth/heartbeat").getProperty ("session_token", {}).toString(), "tok-123");
        EXPECT_EQ (peer.lastHeader ("/api/auth/heartbeat", "Content-Type"), "application/json");
        EXPECT_EQ (peer.lastHeader ("/api/auth/heartbeat", "Accept"), "application/json");
    }
}

TEST (AuthClientHeartbeat, NoAnswerKeepsTheSession)
{
    ondtest::SilentPeer silent;
    // Two ways of getting no answer: a port nothing listens on, and a peer that never replies.
    // Both give "offline" and keep the token.
    const juce::String urls[] = { ondtest::closedPortUrl(), silent.url() };

    for (const auto& url : urls)
    {
        AuthClient client;
        client.setBaseUrl (url);
        client.sessionToken = "tok";
        // The short timeout keeps the silent-peer case to about a second.
        client.timeoutMs = 1000;

        AuthClient::State state;
        juce::String error;
        EXPECT_FALSE (client.heartbeat (state, error)) << url;
        EXPECT_EQ (error, "offline") << url;
        EXPECT_EQ (client.sessionToken, "tok") << url;
    }
}

TEST (AuthClientPostJson, AnAnswerBeyondTheBoundIsNotParsed)
{
    ScriptedPeer peer;
    // The padding alone is 3 << 20 = 3145728 bytes.
    std::string huge = R"({"ok": true, "pad": ")" + std::string (3 << 20, 'x') + "\"}";
    peer.reply ("/api/auth/heartbeat", 200, huge);

    AuthClient client;
    client.setBaseUrl (peer.url());
    client.sessionToken = "tok";

    int status = 0;
    juce::var answer;
    // postJson still reports success and status 200 but leaves the answer void when the body
    // exceeds the bound. heartbeat then treats it like a non-JSON answer: "session invalid", token
    // kept.
    EXPECT_TRUE (client.postJson ("/api/auth/heartbeat", {}, status, answer));
    EXPECT_EQ (status, 200);
    EXPECT_TRUE (answer.isVoid());

    AuthClient::State state;
    juce::String error;
    EXPECT_FALSE (client.heartbeat (state, error));
    EXPECT_EQ (error, "session invalid");
    EXPECT_EQ (client.sessionToken, "tok");
}

TEST (AuthClientPostJson, AnAnswerCutOffByTheDeadlineOrTheOwnerIsNoAnswer)
{
    // The answer drips forever, faster than curl's low-speed limit: only the deadline or the
    // owner giving up ends the request.
    const auto now = [] { return juce::Time::getMillisecondCounterHiRes(); };
    // In each case one limit is short (300 ms) and the other is effectively endless (600000 ms),
    // so each ending is tested alone.
    const struct { const char* name; int deadlineMs; int wantedForMs; } cases[] = {
        { "deadline", 300, 600000 },
        { "owner gives up", 600000, 300 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScriptedPeer peer;
        peer.drip ("/api/auth/heartbeat");
        const ondtest::DripCutoff cutoff (peer, 10000);

        AuthClient client;
        client.setBaseUrl (peer.url());
        client.deadlineMs = c.deadlineMs;
        const auto start = now();
        // stillWanted turns false once wantedForMs has passed since start.
        client.stillWanted = [&] { return now() - start < c.wantedForMs; };

        int status = -1;
        juce::var answer { "untouched" };
        EXPECT_FALSE (client.postJson ("/api/auth/heartbeat", {}, status, answer));
        EXPECT_LT (now() - start, 5000.0) << "ended long before the drip was cut off";
        // The cut-off request overwrites the initial -1 and "untouched" with 0 and void, so
        // nothing partial reaches the caller.
        EXPECT_EQ (status, 0);
        EXPECT_TRUE (answer.isVoid());
        EXPECT_EQ (peer.hits ("/api/auth/heartbeat"), 1);
    }
}
