#pragma once

#include <juce_core/juce_core.h>

namespace ondtest
{
/** A tiny HTTP server on 127.0.0.1 that answers every request with one fixed body, on its
    own thread until destroyed. Stands in for a web page the plug-in downloads.
*/
class LocalHttpServer : private juce::Thread
{
public:
    LocalHttpServer (juce::MemoryBlock body, juce::String contentType);
    ~LocalHttpServer() override;

    /** The server's address, "http://127.0.0.1:<port>". */
    juce::String url() const;

    /** How many requests were answered. */
    int requests() const { return answered.load(); }

private:
    void run() override;

    juce::MemoryBlock body;
    juce::String contentType;
    juce::StreamingSocket listener;
    int port = 0;
    std::atomic<int> answered { 0 };
};
} // namespace ondtest
