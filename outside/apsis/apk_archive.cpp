#include "outside/apsis/apk_archive.h"

#include <sys/stat.h>
#include <unzip.h>

#include <algorithm>
#include <cstring>

namespace vexa::apsis {

namespace {

constexpr std::size_t kReadBlock = 64 * 1024;
constexpr std::size_t kMaxEntryName = 1024;
constexpr uLong kEncryptedFlag = 1;

unzFile AsZip(void* zip) {
    return static_cast<unzFile>(zip);
}

}  // namespace

// The minizip stream over bytes in memory.
struct ApkArchive::MemoryFile {
    ByteSpan bytes;
    std::uint64_t position = 0;

    static voidpf ZCALLBACK Open(voidpf opaque, const void*, int mode) {
        auto* file = static_cast<MemoryFile*>(opaque);
        if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) {
            return nullptr;
        }
        file->position = 0;
        return file;
    }
    static uLong ZCALLBACK ReadBytes(voidpf, voidpf stream, void* buffer, uLong size) {
        auto* file = static_cast<MemoryFile*>(stream);
        const std::uint64_t left = file->bytes.size() - file->position;
        const std::uint64_t count = std::min<std::uint64_t>(size, left);
        std::memcpy(buffer, file->bytes.data() + file->position, count);
        file->position += count;
        return static_cast<uLong>(count);
    }
    static uLong ZCALLBACK WriteBytes(voidpf, voidpf, const void*, uLong) { return 0; }
    static ZPOS64_T ZCALLBACK Tell(voidpf, voidpf stream) {
        return static_cast<MemoryFile*>(stream)->position;
    }
    static long ZCALLBACK Seek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
        auto* file = static_cast<MemoryFile*>(stream);
        std::uint64_t base = 0;
        switch (origin) {
            case ZLIB_FILEFUNC_SEEK_SET:
                break;
            case ZLIB_FILEFUNC_SEEK_CUR:
                base = file->position;
                break;
            case ZLIB_FILEFUNC_SEEK_END:
                base = file->bytes.size();
                break;
            default:
                return -1;
        }
        if (offset > file->bytes.size() - base) {
            return -1;
        }
        file->position = base + offset;
        return 0;
    }
    static int ZCALLBACK Close(voidpf, voidpf) { return 0; }
    static int ZCALLBACK TestError(voidpf, voidpf) { return 0; }
};

ApkArchive::ApkArchive(void* zip, std::unique_ptr<MemoryFile> memory)
    : zip_(zip), memory_(std::move(memory)) {}

ApkArchive::~ApkArchive() {
    unzClose(AsZip(zip_));
}

std::unique_ptr<ApkArchive> ApkArchive::OpenFile(const std::string& path) {
    // A named pipe or a device would block or never end; only a regular file is an APK.
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return nullptr;
    }
    unzFile zip = unzOpen64(path.c_str());
    if (!zip) {
        return nullptr;
    }
    return std::unique_ptr<ApkArchive>(new ApkArchive(zip, nullptr));
}

std::unique_ptr<ApkArchive> ApkArchive::OpenMemory(ByteSpan bytes) {
    auto memory = std::make_unique<MemoryFile>();
    memory->bytes = bytes;
    zlib_filefunc64_def functions{};
    functions.zopen64_file = &MemoryFile::Open;
    functions.zread_file = &MemoryFile::ReadBytes;
    functions.zwrite_file = &MemoryFile::WriteBytes;
    functions.ztell64_file = &MemoryFile::Tell;
    functions.zseek64_file = &MemoryFile::Seek;
    functions.zclose_file = &MemoryFile::Close;
    functions.zerror_file = &MemoryFile::TestError;
    functions.opaque = memory.get();
    unzFile zip = unzOpen2_64("memory", &functions);
    if (!zip) {
        return nullptr;
    }
    return std::unique_ptr<ApkArchive>(new ApkArchive(zip, std::move(memory)));
}

EntryRead ApkArchive::Read(const std::string& name, std::size_t limit,
                           std::vector<std::uint8_t>& out) {
    out.clear();
    unzFile zip = AsZip(zip_);
    const int located = unzLocateFile(zip, name.c_str(), 1);
    if (located == UNZ_END_OF_LIST_OF_FILE) {
        return EntryRead::kMissing;
    }
    unz_file_info64 info{};
    if (located != UNZ_OK ||
        unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        (info.flag & kEncryptedFlag) != 0 ||
        (info.compression_method != 0 && info.compression_method != Z_DEFLATED)) {
        return EntryRead::kDamaged;
    }
    if (info.uncompressed_size > limit) {
        return EntryRead::kTooLarge;
    }
    if (unzOpenCurrentFile(zip) != UNZ_OK) {
        return EntryRead::kDamaged;
    }
    EntryRead result = EntryRead::kOk;
    // Grows with what really comes out, never with what the archive claims; an entry that
    // gives more or less than it declared is damaged.
    for (;;) {
        const std::size_t had = out.size();
        const std::size_t room = std::min(kReadBlock, limit + 1 - had);
        out.resize(had + room);
        const int count = unzReadCurrentFile(zip, out.data() + had, static_cast<unsigned>(room));
        if (count < 0) {
            result = EntryRead::kDamaged;
            break;
        }
        out.resize(had + static_cast<std::size_t>(count));
        if (out.size() > limit) {
            result = EntryRead::kTooLarge;
            break;
        }
        if (count == 0) {
            break;
        }
    }
    // Checks the checksum when the whole entry was read.
    const int closed = unzCloseCurrentFile(zip);
    if (result == EntryRead::kOk && (closed != UNZ_OK || out.size() != info.uncompressed_size)) {
        result = EntryRead::kDamaged;
    }
    if (result != EntryRead::kOk) {
        out.clear();
        out.shrink_to_fit();
    }
    return result;
}

bool ApkArchive::ForEachEntry(std::size_t maxEntries,
                              const std::function<void(const ArchiveEntry&)>& visit) {
    unzFile zip = AsZip(zip_);
    int status = unzGoToFirstFile(zip);
    for (std::size_t count = 0; status == UNZ_OK && count < maxEntries; ++count) {
        unz_file_info64 info{};
        char name[kMaxEntryName + 1];
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof(name), nullptr, 0, nullptr, 0) !=
            UNZ_OK) {
            return false;
        }
        // A name too long for the buffer comes back cut; such an entry is nothing the
        // reader looks for.
        if (info.size_filename <= kMaxEntryName) {
            visit({std::string(name, info.size_filename), info.uncompressed_size});
        }
        status = unzGoToNextFile(zip);
    }
    return status == UNZ_OK || status == UNZ_END_OF_LIST_OF_FILE;
}

}  // namespace vexa::apsis
