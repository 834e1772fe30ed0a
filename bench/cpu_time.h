// The CPU time the benchmark process has used so far, all its threads together, for the
// CPU columns of the benchmarks.
#pragma once

#include <time.h>

namespace vexa::bench {

inline double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace vexa::bench
