/*
 * Builds test files and answers simple questions about them, with no shared state between the
 * helpers except the Progress a caller passes in. WritePatternFile makes the bytes from a seed, so
 * the same seed and size give the same file again; SameBytes then compares a copy with the
 * original after a transfer. RecordProgress fits a C-style callback and can end the transfer by
 * its return value.
 */
#include "korlib/data/tests/file_test_support.h"

#include "common/file_item.h"
#include "common/file_system.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace file_test {

// A shorter file with the same seed is a prefix of a longer one. Size 0 leaves an empty file,
// since the loop never runs.
void WritePatternFile(const std::filesystem::path& path, std::uint64_t size, std::uint64_t seed) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::vector<std::uint64_t> words(1 << 17);
    std::uint64_t state = seed;
    for (std::uint64_t written = 0; written < size;) {
        for (std::uint64_t& word : words) {
            state += 0x9E3779B97F4A7C15ull;  // splitmix64
            std::uint64_t z = state;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            word = z ^ (z >> 31);
        }
        // The buffer holds 1 MiB, so a size of 1 MiB + 3 is written as 1048576 bytes and then 3.
        const std::uint64_t piece = std::min<std::uint64_t>(size - written, words.size() * 8);
        out.write(reinterpret_cast<const char*>(words.data()), static_cast<std::streamsize>(piece));
        written += piece;
    }
}

bool SameBytes(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::ifstream first(a, std::ios::binary);
    std::ifstream second(b, std::ios::binary);
    if (!first || !second) {
        return false;
    }
    std::vector<char> x(1 << 20);
    std::vector<char> y(1 << 20);
    for (;;) {
        first.read(x.data(), static_cast<std::streamsize>(x.size()));
        second.read(y.data(), static_cast<std::streamsize>(y.size()));
        if (first.gcount() != second.gcount() ||
            !std::equal(x.begin(), x.begin() + first.gcount(), y.begin())) {
            return false;
        }
        // Both counts are equal here, so zero means both files ended together. A short last block
        // is compared first, and the next read yields zero.
        if (first.gcount() == 0) {
            return true;
        }
    }
}

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool RecordProgress(std::int64_t total, std::int64_t done, void* user) {
    auto& progress = *static_cast<Progress*>(user);
    ++progress.calls;
    progress.total = total;
    progress.done = done;
    // A negative stopAt never stops. With stopAt 100, done 99 continues and done 100 returns
    // false.
    return progress.stopAt < 0 || done < progress.stopAt;
}

std::optional<std::uint64_t> ListedFileSize(vexa::TFileSystem& files, const std::wstring& folder,
                                            const std::wstring& path) {
    if (!files.ListFolder(folder.c_str(), L"")) {
        return std::nullopt;
    }
    for (int i = 0; i < files.GetCount(); ++i) {
        if (files.GetAt(i)->GetPathName() == path) {
            return files.GetAt(i)->GetFileSize();
        }
    }
    return std::nullopt;
}

std::filesystem::perms UserFileMode() {
    // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives
    // 0644.
    const mode_t mask = umask(0);
    umask(mask);
    return static_cast<std::filesystem::perms>(0666 & ~mask);
}

}  // namespace file_test
