// The resident memory of the benchmark process for the memory columns of the benchmarks:
// the peak since the last reset (VmHWM, which Linux resets through /proc/self/clear_refs)
// and the resident size now.
#pragma once

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vexa::bench {

inline double StatusMiB(const char* field) {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) {
        return 0;
    }
    char line[256];
    double kib = 0;
    const std::size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
            kib = std::strtod(line + length + 1, nullptr);
            break;
        }
    }
    std::fclose(status);
    return kib / 1024.0;
}

// Starts a new peak at the resident size now.
inline void ResetPeakMemory() {
    if (std::FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", refs);
        std::fclose(refs);
    }
}

inline double PeakMemoryMiB() {
    return StatusMiB("VmHWM");
}

inline double ResidentMemoryMiB() {
    return StatusMiB("VmRSS");
}

// The bytes of the heap in use now.
inline double HeapInUseMiB() {
    return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

}  // namespace vexa::bench
