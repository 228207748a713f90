/*
 * Acts for the test as the generation jobs' peer on the local service, posting JSON to its account
 * side. The constructor signs the demo account in and gives the session to the job host, but only
 * when the service is running, so ready() stays false otherwise. The other helpers arm test
 * switches, read the balance through a heartbeat and post to the stem server as a captcha page
 * would.
 */
#include "GenerationPeer.h"

namespace ondtest
{
namespace
{
juce::var post (httplib::Client& client, const std::string& path, const juce::var& body)
{
    // A request that gets no answer gives a void var, so callers fall back on their getProperty
    // defaults.
    const auto res = client.Post (path, juce::JSON::toString (body, true).toStdString(), "application/json");
    return res ? juce::JSON::parse (juce::String (res->body)) : juce::var();
}

juce::var object (std::initializer_list<std::pair<const char*, juce::var>> members)
{
    // The var takes ownership of the released DynamicObject.
    auto o = std::make_unique<juce::DynamicObject>();
    for (const auto& [key, value] : members)
        o->setProperty (key, value);
    return o.release();
}

juce::String signIn (httplib::Client& accounts)
{
    const auto answer = post (accounts, "/api/auth/login",
                              object ({ { "email", "demo@ondalure.test" }, { "password", "demo-password" },
                                        { "machine_id", juce::String::repeatedString ("ab", 32) },
                                        { "plugin_version", "2.4.17" } }));
    // An empty string when sign-in gave no token, which leaves the peer not ready.
    return answer.getProperty ("session_token", "").toString();
}
} // namespace

GenerationPeer::GenerationPeer()
{
    if (! service.isRunning())
        return;

    session = signIn (accounts);
    host.useSession (session);
}

void GenerationPeer::arm (const juce::String& kind, const juce::String& name, const juce::String& value)
{
    // A count of 1 arms the switch for a single job of that kind.
    post (accounts, "/admin/switch", object ({ { "kind", kind }, { "switch", name }, { "count", 1 }, { "value", value } }));
}

int GenerationPeer::availableCredits()
{
    const auto answer = post (accounts, "/api/auth/heartbeat", object ({ { "session_token", session } }));
    // -1 when the heartbeat gets no answer or carries no balance.
    return (int) answer.getProperty ("available_credits", -1);
}

int GenerationPeer::postToStemServer (const juce::String& path)
{
    // Each call opens its own client on the stem server's port and returns 0 when no answer comes.
    httplib::Client stems ("127.0.0.1", service.stemPort());
    const auto res = stems.Post (path.toStdString(), "", "application/x-www-form-urlencoded");
    return res ? res->status : 0;
}
} // namespace ondtest
