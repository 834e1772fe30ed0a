// The peak memory of a piece of work, measured in a forked child so that nothing the test
// process holds or frees counts: the child runs the work and ends; its peak resident set is
// read from the kernel's account of it. The child starts with the parent's resident pages, so
// a test compares with a child that does nothing.
#pragma once

#include <functional>

namespace vexa::test {

struct ChildRun {
    // The work's result (0 to 125), or -1 when the child did not end normally.
    int status = -1;
    // The child's peak resident set in KiB.
    long peakKib = 0;
};

// Forks, runs `work` in the child and waits for it. Call it from a test without other
// threads running work that the child would need (the child has only the calling thread).
ChildRun RunInChild(const std::function<int()>& work);

// The peak of a child that does nothing: what every child starts with.
long EmptyChildPeakKib();

// What a sanitizer build adds to a peak besides the work: AddressSanitizer keeps freed memory
// in its quarantine (256 MiB) and pads every block.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr long kSanitizerAllowanceKib = 384 * 1024;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr long kSanitizerAllowanceKib = 384 * 1024;
#else
inline constexpr long kSanitizerAllowanceKib = 0;
#endif
#else
inline constexpr long kSanitizerAllowanceKib = 0;
#endif

}  // namespace vexa::test
