#include "updater/renovix/package_archive.h"

#include <sys/stat.h>
#include <unzip.h>

#include <algorithm>
#include <cstring>

#include "platform/base/atomic_replace.h"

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

// The minizip stream over the mapped bytes.
struct PackageArchive::Memory {
    std::string_view bytes;
    std::uint64_t position = 0;

    static voidpf ZCALLBACK Open(voidpf opaque, const void*, int mode) {
        auto* file = static_cast<Memory*>(opaque);
        if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) {
            return nullptr;
        }
        file->position = 0;
        return file;
    }
    static uLong ZCALLBACK Read(voidpf, voidpf stream, void* buffer, uLong size) {
        auto* file = static_cast<Memory*>(stream);
        const std::uint64_t count =
            std::min<std::uint64_t>(size, file->bytes.size() - file->position);
        std::memcpy(buffer, file->bytes.data() + file->position, count);
        file->position += count;
        return static_cast<uLong>(count);
    }
    static uLong ZCALLBACK Write(voidpf, voidpf, const void*, uLong) { return 0; }
    static ZPOS64_T ZCALLBACK Tell(voidpf, voidpf stream) {
        return static_cast<Memory*>(stream)->position;
    }
    static long ZCALLBACK Seek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
        auto* file = static_cast<Memory*>(stream);
        std::uint64_t base = 0;
        if (origin == ZLIB_FILEFUNC_SEEK_CUR) {
            base = file->position;
        } else if (origin == ZLIB_FILEFUNC_SEEK_END) {
            base = file->bytes.size();
        } else if (origin != ZLIB_FILEFUNC_SEEK_SET) {
            return -1;
        }
        if (offset > file->bytes.size() - base) {
            return -1;
        }
        file->position = base + offset;
        return 0;
    }
    static int ZCALLBACK Close(voidpf, voidpf) { return 0; }
    static int ZCALLBACK Error(voidpf, voidpf) { return 0; }
};

PackageArchive::PackageArchive(void* zip, std::unique_ptr<Memory> memory)
    : zip_(zip), memory_(std::move(memory)) {}

PackageArchive::~PackageArchive() {
    unzClose(AsZip(zip_));
}

std::unique_ptr<PackageArchive> PackageArchive::Open(std::string_view bytes) {
    auto memory = std::make_unique<Memory>();
    memory->bytes = bytes;
    zlib_filefunc64_def functions{};
    functions.zopen64_file = &Memory::Open;
    functions.zread_file = &Memory::Read;
    functions.zwrite_file = &Memory::Write;
    functions.ztell64_file = &Memory::Tell;
    functions.zseek64_file = &Memory::Seek;
    functions.zclose_file = &Memory::Close;
    functions.zerror_file = &Memory::Error;
    functions.opaque = memory.get();
    unzFile zip = unzOpen2_64("package", &functions);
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
    if (index >= positions_.size() ||
        unzGoToFilePos64(zip, &positions_[index].position) != UNZ_OK) {
        return false;
    }
    unz_file_info64 info{};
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
        written = total <= info.uncompressed_size &&
                  platform::WriteAllBytes(fd, std::string_view(block.data(), count));
    }
    // Closing checks the CRC-32 of what came out.
    const bool whole = unzCloseCurrentFile(zip) == UNZ_OK;
    return written && count == 0 && whole && total == info.uncompressed_size;
}

}  // namespace vexa::renovix
