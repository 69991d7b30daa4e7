// nx410-bench-measure [--preload LIB] PROGRAM [ARGS...]: runs the program once and prints, on
// one line: the wall time from just before it was started until it said its main window was
// shown (milliseconds; -1 when it never said so), the wall time until it ended, its peak
// resident memory (KiB) and its exit status. The program inherits the environment, plus
// NX410_BENCH_SHOWN_FD, a pipe on which the preloaded hook writes one byte when the main window
// is up; with --preload, LIB is preloaded into the program (LD_PRELOAD) and only there.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

double nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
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
    int shown[2];
    if (pipe2(shown, O_CLOEXEC) != 0) {
        std::perror("pipe2");
        return 2;
    }
    const double start = nowMs();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return 2;
    }
    if (child == 0) {
        // The writing end stays open across exec, under a number the hook finds in the environment.
        const int fd = dup(shown[1]);
        if (fd < 0)
            _exit(127);
        setenv("NX410_BENCH_SHOWN_FD", std::to_string(fd).c_str(), 1);
        if (preload)
            setenv("LD_PRELOAD", preload, 1);
        execv(argv[first], argv + first);
        std::fprintf(stderr, "cannot run %s: %s\n", argv[first], std::strerror(errno));
        _exit(127);
    }
    close(shown[1]);
    double shownAt = -1;
    char byte = 0;
    ssize_t got = 0;
    while ((got = read(shown[0], &byte, 1)) < 0 && errno == EINTR) {}
    if (got == 1)
        shownAt = nowMs() - start;
    close(shown[0]);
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
    std::printf("%.3f %.3f %ld %d\n", shownAt, end - start, usage.ru_maxrss, exitStatus);
    return 0;
}
