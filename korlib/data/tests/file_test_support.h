// What the file-system tests share: files of a given size with bytes that differ from
// place to place, a byte-for-byte comparison, and progress callbacks that record or stop.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace file_test {

// The size of the large round trip: 200 MiB, less in the sanitizer build.
#ifdef VEXA_ROUND_TRIP_MIB
inline constexpr std::uint64_t kRoundTripBytes = std::uint64_t{VEXA_ROUND_TRIP_MIB} << 20;
#else
inline constexpr std::uint64_t kRoundTripBytes = std::uint64_t{200} << 20;
#endif

// Writes `size` bytes that follow from the seed; no two 8-byte words alike nearby.
void WritePatternFile(const std::filesystem::path& path, std::uint64_t size,
                      std::uint64_t seed = 1);
// True when both files exist and hold the same bytes.
bool SameBytes(const std::filesystem::path& a, const std::filesystem::path& b);
std::string ReadAll(const std::filesystem::path& path);

// What a progress callback saw; `stopAt` (bytes) makes it return false once done reaches it.
struct Progress {
    int calls = 0;
    std::int64_t total = -1;
    std::int64_t done = -1;
    std::int64_t stopAt = -1;
};
bool RecordProgress(std::int64_t total, std::int64_t done, void* user);

}  // namespace file_test
