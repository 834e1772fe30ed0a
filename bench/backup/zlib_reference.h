// The zlib reference of the backup and restore runs: the bytes of the package's members
// compressed, and inflated again, straight through zlib in the package's pieces (level 6), in
// memory, so that the figure holds neither the package's structure nor the disk.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/files/backup/package_format.h"

namespace vexa::bench {

class ZlibReference {
  public:
    // Reads every file of the folder.
    explicit ZlibReference(const std::filesystem::path& folder) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.is_regular_file()) {
                std::ifstream file(entry.path(), std::ios::binary);
                bytes_.append(std::istreambuf_iterator<char>(file), {});
            }
        }
    }

    std::size_t bytes() const { return bytes_.size(); }

    // Milliseconds to compress every piece; negative when zlib refused one.
    double DeflateMs() {
        blocks_.clear();
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t at = 0; at < bytes_.size(); at += backup::kPieceSize) {
            const std::size_t size = std::min(backup::kPieceSize, bytes_.size() - at);
            std::string block(compressBound(size), '\0');
            uLongf length = block.size();
            if (compress2(reinterpret_cast<Bytef*>(block.data()), &length,
                          reinterpret_cast<const Bytef*>(bytes_.data() + at), size, 6) != Z_OK) {
                return -1;
            }
            block.resize(length);
            blocks_.push_back(std::move(block));
        }
        return MsSince(start);
    }

    // Milliseconds to inflate the pieces DeflateMs made (made first when it has not run).
    double InflateMs() {
        if (blocks_.empty() && DeflateMs() < 0) {
            return -1;
        }
        std::string piece(backup::kPieceSize, '\0');
        const auto start = std::chrono::steady_clock::now();
        for (const std::string& block : blocks_) {
            uLongf length = piece.size();
            if (uncompress(reinterpret_cast<Bytef*>(piece.data()), &length,
                           reinterpret_cast<const Bytef*>(block.data()), block.size()) != Z_OK) {
                return -1;
            }
        }
        return MsSince(start);
    }

  private:
    static double MsSince(std::chrono::steady_clock::time_point start) {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
    }

    std::string bytes_;
    std::vector<std::string> blocks_;
};

}  // namespace vexa::bench
