// One request and its answer on this machine: the plug-in's transport beside JUCE's own
// stream, which waits 100 ms before it looks at its connection, once per request.

#include "RatioReporter.h"
#include "ScriptedPeer.h"
#include "account/WatchedRequest.h"

#include <benchmark/benchmark.h>

namespace
{
ondtest::ScriptedPeer& peer()
{
    static ondtest::ScriptedPeer server;
    static const bool scripted = [] { server.reply ("/status", 200, R"({"status": "running"})"); return true; }();
    juce::ignoreUnused (scripted);
    return server;
}

juce::URL statusUrl() { return juce::URL (peer().url() + "/status"); }

void juceStream (benchmark::State& state)
{
    const auto url = statusUrl();

    for (auto _ : state)
    {
        juce::WebInputStream stream (url, false);
        benchmark::DoNotOptimize (stream.connect (nullptr) ? stream.readEntireStreamAsString() : juce::String());
    }
}

void watchedRequest (benchmark::State& state)
{
    const auto url = statusUrl();

    for (auto _ : state)
    {
        ond::WatchedRequest request (url, juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress), 5000);
        benchmark::DoNotOptimize (request.body() != nullptr ? request.body()->readEntireStreamAsString() : juce::String());
    }
}
} // namespace

BENCHMARK (juceStream)->Unit (benchmark::kMillisecond);
BENCHMARK (watchedRequest)->Unit (benchmark::kMillisecond);

static const bool ratiosDeclared = []
{
    ondbench::compareWith ("watchedRequest", "juceStream");
    return true;
}();
