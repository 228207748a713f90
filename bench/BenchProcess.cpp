/*
 * Spawns a program with its output sent to /dev/null and waits for it. The kernel's usage figures
 * for that child become a ProcessRun holding wall, user plus system and peak resident memory.
 * medianRun repeats this and keeps the middle run by processor time. selfPath reads /proc/self/exe
 * so a bench can launch itself as a child.
 */
#include "BenchProcess.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ondbench
{
namespace
{
double seconds (const timeval& t)
{
    return (double) t.tv_sec + (double) t.tv_usec * 1e-6;
}
} // namespace

ProcessRun runProcess (const std::vector<std::string>& arguments)
{
    // posix_spawnp takes a null-terminated char* array, and these pointers stay valid while
    // `arguments` lives.
    std::vector<char*> argv;
    for (const auto& a : arguments)
        argv.push_back (const_cast<char*> (a.c_str()));
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    ProcessRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;

    // If the spawn or the wait fails, ok stays false and processor time and memory stay zero, but
    // the wall time is still set.
    if (posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
    {
        int status = 0;
        rusage usage {};

        if (wait4 (pid, &status, 0, &usage) == pid)
        {
            run.ok = WIFEXITED (status) && WEXITSTATUS (status) == 0;
            run.peakMegabytes = (double) usage.ru_maxrss / 1024.0; // ru_maxrss is in KiB on Linux
            run.cpuSeconds = seconds (usage.ru_utime) + seconds (usage.ru_stime);
        }
    }

    run.seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy (&actions);
    return run;
}

ProcessRun medianRun (const std::vector<std::string>& arguments, int repeats)
{
    std::vector<ProcessRun> runs;
    for (int i = 0; i < repeats; ++i)
        runs.push_back (runProcess (arguments));

    // With 5 repeats the runs are sorted by cpuSeconds and index 2 is returned whole, so its wall
    // time and memory belong to that same run.
    std::sort (runs.begin(), runs.end(), [] (const auto& a, const auto& b) { return a.cpuSeconds < b.cpuSeconds; });
    return runs[runs.size() / 2];
}

std::string selfPath()
{
    // readlink adds no terminator, so the length it returns bounds the string; on failure the
    // result is empty.
    char path[PATH_MAX] {};
    const auto length = readlink ("/proc/self/exe", path, sizeof (path) - 1);
    return length > 0 ? std::string (path, (size_t) length) : std::string();
}
} // namespace ondbench
