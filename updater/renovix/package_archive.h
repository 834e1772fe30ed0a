// The entries of an update package (a zip archive in memory) and their extraction into open
// files. Entry names are as stored; what they mean for the install folder is decided by the
// installer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::zip {
class ZipMemoryFile;
}

namespace vexa::renovix {

struct PackageEntry {
    std::string name;         // as stored
    bool folder = false;      // folder bit 0x10, or a name ending in "/" or "\"
    bool link = false;        // a symbolic link by its Unix mode
    bool executable = false;  // Unix mode with an execute bit
    std::uint64_t compressedSize = 0;
    std::uint64_t size = 0;
};

class PackageArchive {
  public:
    // Nothing when the bytes are no zip archive. The bytes must outlive the archive.
    static std::unique_ptr<PackageArchive> Open(std::string_view bytes);
    ~PackageArchive();
    PackageArchive(const PackageArchive&) = delete;
    PackageArchive& operator=(const PackageArchive&) = delete;

    // The entries in archive order; false when the central directory is damaged.
    bool ListEntries(std::vector<PackageEntry>& entries);
    // Writes the content of the entry at `index` of ListEntries to `fd`. False when the entry is
    // damaged (checksum, method, encryption) or the file cannot take it whole.
    bool Extract(std::size_t index, int fd);

  private:
    struct Position;
    PackageArchive(void* zip, std::unique_ptr<zip::ZipMemoryFile> memory);

    void* zip_;
    std::unique_ptr<zip::ZipMemoryFile> memory_;
    std::vector<Position> positions_;
};

}  // namespace vexa::renovix
