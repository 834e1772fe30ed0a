// What the file-system tests share: files of a given size with bytes that differ from
// place to place, a byte-for-byte comparison, progress callbacks that record or stop, and
// the size a listing shows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace vexa {
class TFileSystem;
}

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
// The mode of an ordinary new file of the user: 0666 less the process's umask.
std::filesystem::perms UserFileMode();
std::string ReadAll(const std::filesystem::path& path);

// What a progress callback saw; `stopAt` (bytes) makes it return false once done reaches it.
struct Progress {
    int calls = 0;
    std::int64_t total = -1;
    std::int64_t done = -1;
    std::int64_t stopAt = -1;
};
bool RecordProgress(std::int64_t total, std::int64_t done, void* user);

// Lists the phone folder and gives the listed size of the file at `path`; nothing when the
// listing fails or does not hold it.
std::optional<std::uint64_t> ListedFileSize(vexa::TFileSystem& files, const std::wstring& folder,
                                            const std::wstring& path);

}  // namespace file_test
