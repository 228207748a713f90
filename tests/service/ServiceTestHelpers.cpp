/*
 * Helpers the service tests share for speaking HTTP to the service and for making and checking
 * audio. The JSON helpers wrap httplib calls into a status and a parsed body. signIn and authorise
 * build on postJson, and authorise also decrypts the endpoint field of its answer with a key
 * derived from the session token. waitForEnd polls a job's status. The audio helpers render a
 * take, encode and decode WAV bytes and measure how alike two buffers are.
 */
#include "ServiceTestHelpers.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <cmath>
#include <memory>

namespace ondtest
{
namespace
{
// With no answer the JsonAnswer keeps its default status and body; a body is decoded as UTF-8
// using its byte count.
JsonAnswer toAnswer (const httplib::Result& result)
{
    JsonAnswer answer;
    if (result)
    {
        answer.status = result->status;
        answer.body = juce::JSON::parse (juce::String::fromUTF8 (result->body.data(), (int) result->body.size()));
    }
    return answer;
}

std::string decryptEndpoint (const std::string& encoded, const std::string& session)
{
    const auto decoded = juce::String (encoded);
    juce::MemoryOutputStream bytes;
    // Requires at least 17 bytes: a 16-byte IV and at least one byte of ciphertext.
    if (! juce::Base64::convertFromBase64 (bytes, decoded) || bytes.getDataSize() < 17)
        return {};

    unsigned char key[SHA256_DIGEST_LENGTH];
    // The AES key is the SHA-256 digest of the session token, so only the session that asked can
    // decrypt the field.
    SHA256 (reinterpret_cast<const unsigned char*> (session.data()), session.size(), key);

    const auto* data = static_cast<const unsigned char*> (bytes.getData());
    const auto size = (int) bytes.getDataSize();
    std::vector<unsigned char> plain ((size_t) size);
    int n1 = 0, n2 = 0;

    std::unique_ptr<EVP_CIPHER_CTX, decltype (&EVP_CIPHER_CTX_free)> ctx (EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    // AES-256-CBC with the first 16 bytes as IV over the rest; a failed final padding check, empty
    // plaintext or a leading zero byte all return an empty string.
    if (EVP_DecryptInit_ex (ctx.get(), EVP_aes_256_cbc(), nullptr, key, data) != 1
        || EVP_DecryptUpdate (ctx.get(), plain.data(), &n1, data + 16, size - 16) != 1
        || EVP_DecryptFinal_ex (ctx.get(), plain.data() + n1, &n2) != 1 || n1 + n2 == 0 || plain[0] == 0)
        return {};

    return std::string (reinterpret_cast<const char*> (plain.data()), (size_t) (n1 + n2));
}
} // namespace

JsonAnswer postJson (httplib::Client& client, const std::string& path, const std::string& json)
{
    const httplib::Headers headers { { "Accept", "application/json" } };
    return toAnswer (client.Post (path.c_str(), headers, json, "application/json"));
}

JsonAnswer getJson (httplib::Client& client, const std::string& path)
{
    return toAnswer (client.Get (path.c_str()));
}

std::string signIn (httplib::Client& client, const std::string& email, const std::string& password)
{
    // The machine id is 64 characters, "ab" repeated 32 times.
    auto body = juce::var (new juce::DynamicObject());
    body.getDynamicObject()->setProperty ("email", juce::String (email));
    body.getDynamicObject()->setProperty ("password", juce::String (password));
    body.getDynamicObject()->setProperty ("machine_id", juce::String::repeatedString ("ab", 32));
    body.getDynamicObject()->setProperty ("plugin_version", "2.4.17");
    const auto answer = postJson (client, "/api/auth/login", juce::JSON::toString (body, true).toStdString());
    // Any status other than 200 returns an empty token.
    return answer.status == 200 ? answer.body["session_token"].toString().toStdString() : std::string();
}

Authorisation authorise (httplib::Client& client, const std::string& session, const std::string& kind)
{
    // The session and kind are spliced into the JSON text without escaping.
    const auto answer = postJson (client, "/api/job/authorize",
                                  "{\"session_token\": \"" + session + "\", \"kind\": \"" + kind
                                      + "\", \"machine_id\": \"m\", \"plugin_version\": \"2.4.17\"}");
    Authorisation a;
    a.status = answer.status;
    a.error = answer.body["error"].toString().toStdString();
    a.jobToken = answer.body["job_token"].toString().toStdString();
    a.cost = (int) answer.body["cost"];

    // When decryption fails the empty string parses to nothing, so url and endpoint_kind come out
    // empty.
    const auto plain = juce::JSON::parse (juce::String (decryptEndpoint (answer.body["endpoint_enc"].toString().toStdString(), session)));
    a.endpoint = plain["url"].toString().toStdString();
    a.endpointKind = plain["endpoint_kind"].toString().toStdString();
    return a;
}

void armSwitch (httplib::Client& client, const std::string& kind, const std::string& name, const std::string& value)
{
    // The answer is ignored.
    postJson (client, "/admin/switch",
              "{\"kind\": \"" + kind + "\", \"switch\": \"" + name + "\", \"value\": \"" + value + "\"}");
}

juce::var waitForEnd (httplib::Client& stems, const std::string& jobId, int timeoutMs)
{
    // Deadline on the 32-bit millisecond counter. Returns the last status read, which may be
    // neither done nor error when time runs out.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    juce::var status;

    while (juce::Time::getMillisecondCounter() < end)
    {
        status = getJson (stems, "/status/" + jobId).body;
        if (status["state"] == "done" || status["state"] == "error")
            break;
        juce::Thread::sleep (50);
    }

    return status;
}

juce::AudioBuffer<float> makeTake (double sampleRate, double seconds, double leadSilence)
{
    juce::AudioBuffer<float> take (2, (int) (seconds * sampleRate));
    take.clear();
    // A fixed seed, so every take has the same note sequence.
    juce::Random random (1234);
    const auto noteLength = (int) (0.25 * sampleRate);

    for (auto start = (int) (leadSilence * sampleRate); start < take.getNumSamples(); start += noteLength)
    {
        // Pitches come from 24 semitones starting at 110 Hz, so the highest is 110 × 2^(23/12) ≈
        // 415.3 Hz.
        const auto freq = 110.0 * std::pow (2.0, random.nextInt (24) / 12.0);
        for (int i = 0; i < noteLength && start + i < take.getNumSamples(); ++i)
        {
            const auto t = i / sampleRate;
            // Each 0.25 s note decays as e^-6t and adds its octave at 0.3, written identically to
            // both channels.
            const auto v = (float) (0.4 * std::exp (-t * 6.0) * (std::sin (juce::MathConstants<double>::twoPi * freq * t)
                                                                 + 0.3 * std::sin (juce::MathConstants<double>::twoPi * 2 * freq * t)));
            take.setSample (0, start + i, v);
            take.setSample (1, start + i, v);
        }
    }

    return take;
}

std::string wavBytes (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    juce::MemoryBlock block;
    {
        juce::WavAudioFormat wav;
        // The writer owns the stream writing into `block`; leaving the inner scope destroys the
        // writer so the WAV data is complete before the bytes are copied.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::MemoryOutputStream (block, false), sampleRate,
                                 (unsigned int) audio.getNumChannels(), 16, {}, 0));
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    return std::string (static_cast<const char*> (block.getData()), block.getSize());
}

bool decodeWav (const std::string& bytes, juce::AudioBuffer<float>& audio, double& sampleRate)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (new juce::MemoryInputStream (bytes.data(), bytes.size(), false), true));
    if (reader == nullptr)
        return false;

    audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, (int) reader->lengthInSamples, 0, true, true);
    sampleRate = reader->sampleRate;
    return true;
}

// Normalised cross-correlation of channel 0 of `a` and `b` over `length` samples from the given
// starts. Samples outside either buffer count as 0, so starts may be negative or run past the end.
// If b is a times 2, the result is 2aa / √(aa · 4aa) = 1. The result is 0 when either side is
// silent.
double correlation (const juce::AudioBuffer<float>& a, int64_t aStart, const juce::AudioBuffer<float>& b,
                    int64_t bStart, int64_t length)
{
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (int64_t i = 0; i < length; ++i)
    {
        const auto ia = aStart + i, ib = bStart + i;
        const double x = ia >= 0 && ia < a.getNumSamples() ? a.getSample (0, (int) ia) : 0.0;
        const double y = ib >= 0 && ib < b.getNumSamples() ? b.getSample (0, (int) ib) : 0.0;
        ab += x * y;
        aa += x * x;
        bb += y * y;
    }
    return aa > 0.0 && bb > 0.0 ? ab / std::sqrt (aa * bb) : 0.0;
}
} // namespace ondtest
