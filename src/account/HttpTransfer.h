#pragma once

#include "account/HttpUpload.h"

#include <juce_core/juce_core.h>

#include <curl/curl.h>

#include <atomic>
#include <functional>
#include <string>

namespace ond
{
/** One HTTP request over libcurl, moved on by the thread that makes and reads it. That thread
    waits on the connection's sockets in steps of at most 20 ms and asks `keepGoing` at each,
    so a transfer nobody wants any more ends within a step; an answer is read as soon as it
    arrives. The answer's body is this stream.
*/
class HttpTransfer : public juce::InputStream
{
public:
    /** Prepares the request as URL::createInputStream would with `options` (parameters in
        the address, or posted: as multipart/form-data with `uploads`, else URL-encoded or
        the URL's own POST data). Nothing is sent before connect().
    */
    HttpTransfer (const juce::URL& url, const juce::URL::InputStreamOptions& options,
                  const std::vector<HttpUpload>& uploads, std::function<bool()> keepGoing);
    ~HttpTransfer() override;

    /** Sends the request and waits for the answer's headers or its first bytes: true when
        an answer came before the connection failed or `keepGoing` said no.
    */
    bool connect();

    /** The answer's HTTP status (0 before one came). */
    int statusCode() const noexcept { return status; }

    /** The final answer's headers. */
    const juce::StringPairArray& responseHeaders() const noexcept { return headers; }

    /** True once `keepGoing` said no: the transfer was dropped, whatever it had read. Any thread. */
    bool wasAbandoned() const noexcept { return abandoned; }

    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override { return newPosition == position; }

private:
    /** Lets curl move the transfer on without waiting. */
    void pump();

    /** Waits one step for the sockets, unless the transfer ended or is no longer wanted;
        false when there is nothing more to wait for.
    */
    bool waitStep();

    static size_t onBody (char* data, size_t size, size_t count, void* self);
    static size_t onHeader (char* data, size_t size, size_t count, void* self);

    std::function<bool()> keepGoing;
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    curl_mime* form = nullptr;
    curl_slist* extraHeaders = nullptr;
    juce::MemoryBlock postData;
    bool followsRedirects = false;

    std::string pending;         ///< body bytes received and not read yet
    size_t pendingRead = 0;
    juce::int64 position = 0;
    int status = 0, answerStatus = 0;
    bool headersDone = false, finished = false;
    CURLcode result = CURLE_OK;
    std::atomic<bool> abandoned { false };
    juce::StringPairArray headers;

    JUCE_DECLARE_NON_COPYABLE (HttpTransfer)
};
} // namespace ond
