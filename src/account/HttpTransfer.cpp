/*
 * Runs one HTTP request through curl's multi interface on the calling thread and serves the answer
 * body as an input stream. The constructor only configures the easy handle and adds it to the
 * multi handle. connect then pumps in 20 ms poll steps until the final headers or the first body
 * bytes arrive, and read keeps pumping until bytes are buffered. onBody and onHeader run inside
 * curl_multi_perform on that same thread, filling `pending` and the status and headers. Every wait
 * first asks `keepGoing`; once it returns false the transfer is marked abandoned and reads return
 * 0.
 */
#include "HttpTransfer.h"

namespace ond
{
namespace
{
// The longest single wait in curl_multi_poll, so `keepGoing` is asked about every 20 ms.
constexpr int kStepMs = 20;

void initialiseCurlOnce()
{
    // A function-local static initialiser runs once even when threads race, so only the first
    // transfer calls curl_global_init.
    static const auto initialised = curl_global_init (CURL_GLOBAL_DEFAULT);
    juce::ignoreUnused (initialised);
}

bool isRedirect (int code)
{
    // Only these codes count as redirects when deciding where the final headers end; 300 or 304
    // ends them.
    return code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
}
} // namespace

HttpTransfer::HttpTransfer (const juce::URL& url, const juce::URL::InputStreamOptions& options,
                            const std::vector<HttpUpload>& uploads, std::function<bool()> wanted)
    : keepGoing (std::move (wanted))
{
    initialiseCurlOnce();
    easy = curl_easy_init();
    multi = curl_multi_init();

    // With POST handling the URL is sent without its query (toString (false)) and the parameters
    // go in the body; otherwise they stay in the URL.
    const auto posts = options.getParameterHandling() == juce::URL::ParameterHandling::inPostData;
    curl_easy_setopt (easy, CURLOPT_URL, (posts ? url.toString (false) : url.toString (true)).toRawUTF8());
    // Keeps curl from using signals for its timeouts, which worker threads need.
    curl_easy_setopt (easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt (easy, CURLOPT_WRITEFUNCTION, &HttpTransfer::onBody);
    curl_easy_setopt (easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt (easy, CURLOPT_HEADERFUNCTION, &HttpTransfer::onHeader);
    curl_easy_setopt (easy, CURLOPT_HEADERDATA, this);

    if (options.getNumRedirectsToFollow() > 0)
    {
        followsRedirects = true;
        curl_easy_setopt (easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt (easy, CURLOPT_MAXREDIRS, (long) options.getNumRedirectsToFollow());
    }

    // As JUCE's own streams do: the timeout bounds the connection, and an answer that then
    // stalls (under 100 bytes a second for as long) ends the transfer.
    if (const auto timeoutMs = options.getConnectionTimeoutMs(); timeoutMs > 0)
    {
        // Rounded up because LOW_SPEED_TIME takes whole seconds: 2500 ms gives 3 s.
        const auto seconds = ((long) timeoutMs + 999) / 1000;
        curl_easy_setopt (easy, CURLOPT_CONNECTTIMEOUT_MS, (long) timeoutMs);
        curl_easy_setopt (easy, CURLOPT_LOW_SPEED_LIMIT, 100L);
        curl_easy_setopt (easy, CURLOPT_LOW_SPEED_TIME, seconds);
    }

    for (const auto& line : juce::StringArray::fromLines (options.getExtraHeaders()))
        if (line.trim().isNotEmpty())
            extraHeaders = curl_slist_append (extraHeaders, line.trim().toRawUTF8());

    // An upload goes at once: no "Expect: 100-continue" round trip first.
    extraHeaders = curl_slist_append (extraHeaders, "Expect:");
    curl_easy_setopt (easy, CURLOPT_HTTPHEADER, extraHeaders);

    if (posts)
    {
        if (! uploads.empty())
        {
            // A multipart form: each URL parameter becomes a plain field, then each upload a file
            // part that curl reads from disk by path.
            form = curl_mime_init (easy);

            for (int i = 0; i < url.getParameterNames().size(); ++i)
            {
                auto* part = curl_mime_addpart (form);
                curl_mime_name (part, url.getParameterNames()[i].toRawUTF8());
                curl_mime_data (part, url.getParameterValues()[i].toRawUTF8(), CURL_ZERO_TERMINATED);
            }

            for (const auto& upload : uploads)
            {
                auto* part = curl_mime_addpart (form);
                curl_mime_name (part, upload.field.toRawUTF8());
                curl_mime_filedata (part, upload.file.getFullPathName().toRawUTF8());
                curl_mime_type (part, upload.mimeType.toRawUTF8());
            }

            curl_easy_setopt (easy, CURLOPT_MIMEPOST, form);
        }
        else
        {
            // Without uploads the body is the URL's POST data; when that is empty, the query
            // string after "?" is sent instead.
            postData = url.getPostDataAsMemoryBlock();

            if (postData.isEmpty())
            {
                const auto query = url.getQueryString().fromFirstOccurrenceOf ("?", false, false);
                postData.append (query.toRawUTF8(), query.getNumBytesAsUTF8());
            }

            curl_easy_setopt (easy, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t) postData.getSize());
            // curl does not copy POSTFIELDS, so the bytes live in the postData member for the
            // whole transfer.
            curl_easy_setopt (easy, CURLOPT_POSTFIELDS, postData.getData());
        }
    }

    if (options.getHttpRequestCmd().isNotEmpty())
        curl_easy_setopt (easy, CURLOPT_CUSTOMREQUEST, options.getHttpRequestCmd().toRawUTF8());

    // Adding the handle sends nothing yet; traffic starts with the first pump.
    curl_multi_add_handle (multi, easy);
}

HttpTransfer::~HttpTransfer()
{
    // The easy handle leaves the multi handle before either is freed, and the form and header list
    // are freed after the handle that points to them.
    curl_multi_remove_handle (multi, easy);
    curl_easy_cleanup (easy);
    curl_multi_cleanup (multi);
    curl_mime_free (form);
    curl_slist_free_all (extraHeaders);
}

bool HttpTransfer::connect()
{
    pump();

    while (! headersDone && pending.empty() && waitStep())
        pump();

    long code = 0;
    curl_easy_getinfo (easy, CURLINFO_RESPONSE_CODE, &code);
    status = (int) code;
    // A 404 still counts as connected; it fails only when abandoned, when no status arrived, or
    // when curl finished with an error.
    return ! abandoned && status > 0 && (! finished || result == CURLE_OK);
}

void HttpTransfer::pump()
{
    int running = 0;
    curl_multi_perform (multi, &running);

    int left = 0;
    // Drains every queued message; only a DONE message carries the transfer's result.
    while (auto* message = curl_multi_info_read (multi, &left))
    {
        if (message->msg == CURLMSG_DONE)
        {
            finished = true;
            result = message->data.result;
        }
    }
}

bool HttpTransfer::waitStep()
{
    if (finished || abandoned)
        return false;

    if (keepGoing != nullptr && ! keepGoing())
    {
        abandoned = true;
        return false;
    }

    curl_multi_poll (multi, nullptr, 0, kStepMs, nullptr);
    return true;
}

juce::int64 HttpTransfer::getTotalLength()
{
    curl_off_t length = -1;
    curl_easy_getinfo (easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    // curl gives -1 for an unknown length, and -1 passes through so a bounded reader skips its
    // length check.
    return length >= 0 ? (juce::int64) length : -1;
}

bool HttpTransfer::isExhausted()
{
    return pendingRead >= pending.size() && (finished || abandoned);
}

int HttpTransfer::read (void* destBuffer, int maxBytesToRead)
{
    while (pendingRead >= pending.size() && waitStep())
        pump();

    // Once abandoned, nothing is returned even if bytes are still buffered.
    if (abandoned)
        return 0;

    // Asking for 8192 bytes with 3000 buffered returns 3000; a negative request copies nothing.
    const auto count = juce::jmin ((size_t) juce::jmax (0, maxBytesToRead), pending.size() - pendingRead);
    std::memcpy (destBuffer, pending.data() + pendingRead, count);
    pendingRead += count;
    position += (juce::int64) count;

    // The buffer is emptied once fully read, so it never holds the whole answer at once.
    if (pendingRead == pending.size())
    {
        pending.clear();
        pendingRead = 0;
    }

    return (int) count;
}

size_t HttpTransfer::onBody (char* data, size_t size, size_t count, void* self)
{
    // Returning the full count tells curl every byte was taken; any other value would abort the
    // transfer.
    static_cast<HttpTransfer*> (self)->pending.append (data, size * count);
    return size * count;
}

size_t HttpTransfer::onHeader (char* data, size_t size, size_t count, void* self)
{
    auto& t = *static_cast<HttpTransfer*> (self);
    const juce::String line (juce::CharPointer_UTF8 (data), size * count);

    if (line.startsWith ("HTTP/"))
    {
        // Each status line (one per redirect hop) resets the status and the headers, so only the
        // final answer's remain; "HTTP/1.1 404 Not Found" gives 404.
        t.answerStatus = line.fromFirstOccurrenceOf (" ", false, false).getIntValue();
        t.headers.clear();
    }
    else if (line.trim().isEmpty())
    {
        // The end of an answer's headers: the final one's, unless curl follows it elsewhere.
        if (t.answerStatus >= 200 && ! (t.followsRedirects && isRedirect (t.answerStatus)))
            t.headersDone = true;
    }
    else if (line.containsChar (':'))
    {
        const auto key = line.upToFirstOccurrenceOf (":", false, false).trim();
        const auto value = line.fromFirstOccurrenceOf (":", false, false).trim();
        const auto previous = t.headers[key];
        // A repeated header is joined with commas: values "a" then "b" give "a,b".
        t.headers.set (key, previous.isEmpty() ? value : previous + "," + value);
    }

    return size * count;
}
} // namespace ond
