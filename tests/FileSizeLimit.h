#pragma once

#include <csignal>
#include <sys/resource.h>

namespace ondtest
{
/** Lets no file of this process grow beyond `bytes` while it lives, so the disk refuses
    writes as a full disk would (SIGXFSZ is ignored meanwhile: the write just fails).
*/
class FileSizeLimit
{
public:
    explicit FileSizeLimit (rlim_t bytes) : oldHandler (std::signal (SIGXFSZ, SIG_IGN))
    {
        getrlimit (RLIMIT_FSIZE, &previous);
        rlimit small = previous;
        small.rlim_cur = bytes;
        applied = setrlimit (RLIMIT_FSIZE, &small) == 0;
    }

    ~FileSizeLimit()
    {
        setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, oldHandler);
    }

    /** Whether the limit is in force. */
    bool isApplied() const { return applied; }

private:
    using Handler = void (*) (int);
    Handler oldHandler;
    rlimit previous {};
    bool applied = false;

    FileSizeLimit (const FileSizeLimit&) = delete;
    FileSizeLimit& operator= (const FileSizeLimit&) = delete;
};
} // namespace ondtest
