/*
 * Reads a zip archive held in memory through minizip and unpacks single entries into file
 * descriptors. ListEntries walks the directory and stores each entry's position next to its
 * description; Extract later jumps to that position by index. It must therefore run first, and a
 * new listing replaces the old indexes. Both move the one cursor of the shared zip handle, so
 * calls on an archive must not overlap.
 */
#include "updater/renovix/package_archive.h"

#include <sys/stat.h>
#include <unzip.h>

#include <algorithm>
#include <cstring>

#include "platform/base/atomic_replace.h"
#include "platform/zip/zip_memory_file.h"

namespace vexa::renovix {
namespace {

constexpr std::size_t kBlock = 256 * 1024;
constexpr uLong kEncryptedFlag = 1;
constexpr uLong kFolderAttribute = 0x10;
constexpr uLong kHostUnix = 3;

unzFile AsZip(void* zip) {
    return static_cast<unzFile>(zip);
}

}  // namespace

struct PackageArchive::Position {
    unz64_file_pos position{};
};

PackageArchive::PackageArchive(void* zip, std::unique_ptr<zip::ZipMemoryFile> memory)
    : zip_(zip), memory_(std::move(memory)) {}

PackageArchive::~PackageArchive() {
    // Runs before the members are destroyed, so memory_ still backs the handle while it closes.
    unzClose(AsZip(zip_));
}

std::unique_ptr<PackageArchive> PackageArchive::Open(std::string_view bytes) {
    auto memory = std::make_unique<zip::ZipMemoryFile>(bytes);
    unzFile zip = memory->Open("package");
    if (!zip) {
        return nullptr;
    }
    return std::unique_ptr<PackageArchive>(new PackageArchive(zip, std::move(memory)));
}

bool PackageArchive::ListEntries(std::vector<PackageEntry>& entries) {
    entries.clear();
    positions_.clear();
    unzFile zip = AsZip(zip_);
    for (int step = unzGoToFirstFile(zip); step != UNZ_END_OF_LIST_OF_FILE;
         step = unzGoToNextFile(zip)) {
        // A name of 4096 bytes or more fails the whole listing, as the buffer would hold only part
        // of it.
        unz_file_info64 info{};
        char name[4096];
        if (step != UNZ_OK ||
            unzGetCurrentFileInfo64(zip, &info, name, sizeof(name), nullptr, 0, nullptr, 0) !=
                UNZ_OK ||
            info.size_filename >= sizeof(name)) {
            return false;
        }
        PackageEntry entry;
        entry.name.assign(name, info.size_filename);
        // The high byte of `version` names the system that made the entry. Only for Unix do the
        // upper 16 bits of external_fa count as a mode: 0x81ED0000 gives 0100755, an executable
        // regular file.
        const bool unixMode = (info.version >> 8) == kHostUnix;
        const auto mode = static_cast<mode_t>(info.external_fa >> 16);
        entry.link = unixMode && S_ISLNK(mode);
        entry.folder =
            (info.external_fa & kFolderAttribute) != 0 || (unixMode && S_ISDIR(mode)) ||
            (!entry.name.empty() && (entry.name.back() == '/' || entry.name.back() == '\\'));
        entry.executable = unixMode && S_ISREG(mode) && (mode & 0111) != 0;
        entry.compressedSize = info.compressed_size;
        entry.size = info.uncompressed_size;
        Position position;
        if (unzGetFilePos64(zip, &position.position) != UNZ_OK) {
            return false;
        }
        entries.push_back(std::move(entry));
        positions_.push_back(position);
    }
    return true;
}

bool PackageArchive::Extract(std::size_t index, int fd) {
    unzFile zip = AsZip(zip_);
    // Before a listing positions_ is empty, so every index is refused.
    if (index >= positions_.size() ||
        unzGoToFilePos64(zip, &positions_[index].position) != UNZ_OK) {
        return false;
    }
    unz_file_info64 info{};
    // Only stored (method 0) and deflated entries without encryption are opened.
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        (info.flag & kEncryptedFlag) != 0 ||
        (info.compression_method != 0 && info.compression_method != Z_DEFLATED) ||
        unzOpenCurrentFile(zip) != UNZ_OK) {
        return false;
    }
    std::vector<char> block(kBlock);
    bool written = true;
    std::uint64_t total = 0;
    int count = 0;
    while (written && (count = unzReadCurrentFile(zip, block.data(), kBlock)) > 0) {
        total += static_cast<std::uint64_t>(count);
        // The running total is checked before the write, so a block that goes past the declared
        // size does not reach the file.
        written = total <= info.uncompressed_size &&
                  platform::WriteAllBytes(fd, std::string_view(block.data(), count));
    }
    // Closing checks the CRC-32 of what came out.
    const bool whole = unzCloseCurrentFile(zip) == UNZ_OK;
    // A count of 0 is the normal end and a negative one a read error. On false, earlier blocks may
    // already be in `fd`, so the caller must not use that file.
    return written && count == 0 && whole && total == info.uncompressed_size;
}

}  // namespace vexa::renovix
