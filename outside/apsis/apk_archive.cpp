/*
 * Reads zip entries through minizip, from a regular file or from bytes in memory. Both ways of
 * opening end in the same private constructor, so reading and listing do not depend on the source.
 * The minizip handle has one current entry, which Read and ForEachEntry both move. A visit
 * callback must therefore not call Read on the same archive, as the listing would go on from the
 * wrong place; collect names first and read afterwards.
 */
#include "outside/apsis/apk_archive.h"

#include <sys/stat.h>
#include <unzip.h>

#include <algorithm>
#include <cstring>

#include "platform/zip/zip_memory_file.h"

namespace vexa::apsis {

namespace {

constexpr std::size_t kReadBlock = 64 * 1024;
constexpr std::size_t kMaxEntryName = 1024;
constexpr uLong kEncryptedFlag = 1;

unzFile AsZip(void* zip) {
    return static_cast<unzFile>(zip);
}

}  // namespace

// Takes over the open handle; memory is null for an archive opened from a file.
ApkArchive::ApkArchive(void* zip, std::unique_ptr<zip::ZipMemoryFile> memory)
    : zip_(zip), memory_(std::move(memory)) {}

// The body runs before the members are destroyed, so the handle is closed while memory_, which it
// may read through, still exists.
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
    auto memory = std::make_unique<zip::ZipMemoryFile>(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    unzFile zip = memory->Open("memory");
    if (!zip) {
        return nullptr;
    }
    // The memory file moves into the archive because the handle goes on reading through it.
    return std::unique_ptr<ApkArchive>(new ApkArchive(zip, std::move(memory)));
}

EntryRead ApkArchive::Read(const std::string& name, std::size_t limit,
                           std::vector<std::uint8_t>& out) {
    out.clear();
    unzFile zip = AsZip(zip_);
    // The 1 asks for a comparison that respects case, so "androidmanifest.xml" does not match.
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
    // An early way out that saves unpacking; the loop below enforces the limit again on the real
    // output.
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
        // One byte beyond the limit is asked for, to tell an entry that just fits from one that is
        // too large. With limit 100 the first room is 101: 100 bytes pass, 101 give kTooLarge.
        // Room never drops to 0, since at 100 bytes it is still 1, so a count of 0 always means
        // the end of the entry.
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
    // An earlier failure keeps its own result, since closing a partly read entry says nothing new.
    // An entry that declared 500 bytes and gave 300 ends here as damaged.
    if (result == EntryRead::kOk && (closed != UNZ_OK || out.size() != info.uncompressed_size)) {
        result = EntryRead::kDamaged;
    }
    // Gives back the memory as well, so a caller never sees part of an entry.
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
            // Built from the stored length, so it does not rely on a terminator in the buffer.
            visit({std::string(name, info.size_filename), info.uncompressed_size});
        }
        status = unzGoToNextFile(zip);
    }
    // Stopping at maxEntries leaves the status at UNZ_OK and counts as success, so true does not
    // mean that the whole directory was seen.
    return status == UNZ_OK || status == UNZ_END_OF_LIST_OF_FILE;
}

}  // namespace vexa::apsis
