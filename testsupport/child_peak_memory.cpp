/*
 * Forks, runs the work in the child and takes the peak from the usage record that wait4 fills when
 * it reaps that child.
 */
#include "testsupport/child_peak_memory.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace vexa::test {

ChildRun RunInChild(const std::function<int()>& work) {
    // Output still buffered here would be copied into the child and appear twice if the work
    // flushes it.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        int status = 125;
        try {
            status = work();
        } catch (...) {
            status = 124;
        }
        ::_exit(status);
    }
    ChildRun run;
    // A failed fork gives the defaults: status -1 and peak 0.
    if (child < 0) {
        return run;
    }
    int status = 0;
    rusage usage{};
    while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peakKib = usage.ru_maxrss;
    return run;
}

long EmptyChildPeakKib() {
    return RunInChild([] { return 0; }).peakKib;
}

}  // namespace vexa::test
