#pragma once

namespace ond
{
/** How long one request may take in all, from its connection to its last byte, by kind.

    The connection time-out of a request is also curl's low-speed limit (100 bytes a second
    over that many seconds): a server that keeps sending a trickle above it, or headers and
    then nothing at a lower rate that it restarts now and then, would hold the request
    forever. These deadlines end it whatever the server does.
*/
namespace RequestDeadline
{
/** A JSON answer of the account service or a stem server, a health or reachability probe:
    a few kilobytes, however slow the line.
*/
constexpr int answerMs = 60 * 1000;

/** A web page or picture the plug-in shows or reads its configuration from. */
constexpr int pageMs = 2 * 60 * 1000;

/** A job submission and its answer: the submission may carry a recording of several
    minutes, sent at a slow line's upload rate.
*/
constexpr int submissionMs = 20 * 60 * 1000;

/** One stem: a long 24-bit stereo stem is a few hundred megabytes, an hour at half a
    megabit a second.
*/
constexpr int stemDownloadMs = 60 * 60 * 1000;
} // namespace RequestDeadline
} // namespace ond
