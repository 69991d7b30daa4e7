// nx410-bench-measure [--preload LIB] PROGRAM [ARGS...]: runs the program once and prints, on
// one line, the wall time from just before it was started to just after it ended
// (milliseconds), its peak resident memory (KiB) and its exit status. The program inherits the
// environment; with --preload, LIB is preloaded into the program (LD_PRELOAD) and only there.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

double nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

} // namespace

int main(int argc, char* argv[])
{
    int first = 1;
    const char* preload = nullptr;
    if (argc > 2 && std::strcmp(argv[1], "--preload") == 0) {
        preload = argv[2];
        first = 3;
    }
    if (argc <= first) {
        std::fprintf(stderr, "usage: %s [--preload LIB] PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    const double start = nowMs();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return 2;
    }
    if (child == 0) {
        if (preload)
            setenv("LD_PRELOAD", preload, 1);
        execv(argv[first], argv + first);
        std::fprintf(stderr, "cannot run %s: %s\n", argv[first], std::strerror(errno));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            std::perror("wait4");
            return 2;
        }
    }
    const double end = nowMs();
    const int exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::printf("%.3f %ld %d\n", end - start, usage.ru_maxrss, exitStatus);
    return 0;
}
