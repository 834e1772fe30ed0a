/*
 * Finds, reads and rewrites a four-number version kept in an ELF note. Reading and writing both
 * open the file, wrap its descriptor in a reader function and ask FindVersionNote where the
 * numbers lie. That search learns width and byte order from the first 16 bytes, loads the table
 * positions from the header, then walks the section table and, if that gives nothing, the segment
 * table. The result carries the byte order along with the offset, so callers can decode or encode
 * the numbers without looking at the headers again.
 */
#include "platform/base/file_version.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/base/unique_fd.h"

namespace vexa::platform {
namespace {

constexpr std::uint32_t kSectionNotes = 7;  // SHT_NOTE
constexpr std::uint32_t kSegmentNotes = 4;  // PT_NOTE
constexpr std::uint64_t kNoteHeaderBytes = 12;
// Larger note areas are not the suite's; they are skipped unread.
constexpr std::uint64_t kMaxNoteAreaBytes = 1 << 20;
constexpr std::size_t kVersionBytes = 8;

// Reads unsigned numbers of the file's byte order and width.
class ElfFields {
  public:
    ElfFields(const FileBytesReader& read, bool bigEndian) : read_(read), bigEndian_(bigEndian) {}

    // Builds the value from its most significant byte down, whatever the order in the file. The
    // little-endian bytes 34 12 (hex) are taken from index 1, then index 0, giving 0x1234. Widths
    // above 8 are refused because they would overrun the buffer.
    bool Get(std::uint64_t offset, std::size_t width, std::uint64_t& value) const {
        unsigned char bytes[8];
        if (width > sizeof(bytes) || !read_(offset, bytes, width)) {
            return false;
        }
        value = 0;
        for (std::size_t i = 0; i < width; ++i) {
            const std::size_t index = bigEndian_ ? i : width - 1 - i;
            value = (value << 8) | bytes[index];
        }
        return true;
    }

  private:
    // Held by reference, so the reader must outlive this object.
    const FileBytesReader& read_;
    bool bigEndian_;
};

// Where a file's headers describe their tables, for 32- and 64-bit files.
struct ElfLayout {
    bool wide = false;
    std::size_t word = 4;  // the width of addresses, offsets and sizes
    std::uint64_t sectionTable = 0, sectionEntry = 0, sectionCount = 0;
    std::uint64_t segmentTable = 0, segmentEntry = 0, segmentCount = 0;
};

// A stretch of the file that holds notes one after another.
struct NoteArea {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint64_t align = 4;
};

std::uint64_t AlignUp(std::uint64_t value, std::uint64_t align) {
    // Rounds up to a multiple of align, which must not be zero: 23 with align 4 becomes 26 / 4 * 4
    // = 24, while 24 stays 24.
    return (value + align - 1) / align * align;
}

bool ReadLayout(const ElfFields& fields, bool wide, ElfLayout& layout) {
    layout.wide = wide;
    layout.word = wide ? 8 : 4;
    // Offsets of e_phoff, e_shoff and the entry sizes and counts in each class's header.
    const std::uint64_t phoff = wide ? 32 : 28;
    const std::uint64_t shoff = wide ? 40 : 32;
    // Four 2-byte fields lie side by side from here: segment entry size and count, then section
    // entry size and count.
    const std::uint64_t sizes = wide ? 54 : 42;
    return fields.Get(phoff, layout.word, layout.segmentTable) &&
           fields.Get(shoff, layout.word, layout.sectionTable) &&
           fields.Get(sizes, 2, layout.segmentEntry) &&
           fields.Get(sizes + 2, 2, layout.segmentCount) &&
           fields.Get(sizes + 4, 2, layout.sectionEntry) &&
           fields.Get(sizes + 6, 2, layout.sectionCount);
}

// The note area a section or segment header describes; nothing for another kind of entry.
std::optional<NoteArea> NoteAreaOf(const ElfFields& fields, const ElfLayout& layout,
                                   std::uint64_t entry, bool section) {
    std::uint64_t type = 0;
    // The type is the second 4-byte field of a section header but the first of a segment header.
    if (!fields.Get(entry + (section ? 4 : 0), 4, type) ||
        type != (section ? kSectionNotes : kSegmentNotes)) {
        return std::nullopt;
    }
    // sh_offset, sh_size, sh_addralign; p_offset, p_filesz, p_align.
    const std::uint64_t w = layout.word;
    const std::uint64_t at[3] = {
        section ? (layout.wide ? 24u : 16u) : (layout.wide ? 8u : 4u),
        section ? (layout.wide ? 32u : 20u) : (layout.wide ? 32u : 16u),
        section ? (layout.wide ? 48u : 32u) : (layout.wide ? 48u : 28u),
    };
    NoteArea area;
    std::uint64_t align = 0;
    if (!fields.Get(entry + at[0], w, area.offset) || !fields.Get(entry + at[1], w, area.size) ||
        !fields.Get(entry + at[2], w, align)) {
        return std::nullopt;
    }
    // Every alignment other than 8, including 0 and 1, is treated as 4. This also keeps AlignUp
    // from dividing by zero.
    area.align = align == 8 ? 8 : 4;
    return area;
}

std::optional<std::uint64_t> FindInArea(const FileBytesReader& read, const ElfFields& fields,
                                        const NoteArea& area) {
    // The second test keeps offset + size from wrapping, so the position of each note computed
    // below cannot wrap either.
    if (area.size > kMaxNoteAreaBytes || area.offset > UINT64_MAX - area.size) {
        return std::nullopt;
    }
    // sizeof counts the terminating NUL, which the note's name size must include too: 10 letters
    // and the NUL make 11.
    constexpr std::uint64_t kOwnerBytes = sizeof(kVersionNoteOwner);
    std::uint64_t at = 0;
    while (at + kNoteHeaderBytes <= area.size) {
        std::uint64_t nameSize = 0, descSize = 0, type = 0;
        const std::uint64_t note = area.offset + at;
        if (!fields.Get(note, 4, nameSize) || !fields.Get(note + 4, 4, descSize) ||
            !fields.Get(note + 8, 4, type)) {
            return std::nullopt;
        }
        // Both offsets are relative to the start of the note. For the version note, 12 + 11 = 23
        // puts the description at 24, and its 8 bytes put the next note at 32. The sizes were read
        // as 32-bit numbers, so these 64-bit sums cannot overflow.
        const std::uint64_t desc = AlignUp(kNoteHeaderBytes + nameSize, area.align);
        const std::uint64_t next = AlignUp(desc + descSize, area.align);
        // The loop condition keeps at below area.size, so the subtraction cannot wrap. A note that
        // claims to run past its area ends the search of this area, since nothing after it can be
        // located.
        if (next > area.size - at) {
            return std::nullopt;
        }
        char owner[kOwnerBytes];
        // The sizes and type are compared before the owner is read, so other notes cost no further
        // read and the name fits the buffer exactly.
        if (nameSize == kOwnerBytes && type == kVersionNoteType && descSize == kVersionBytes &&
            read(note + kNoteHeaderBytes, owner, sizeof(owner)) &&
            std::memcmp(owner, kVersionNoteOwner, sizeof(owner)) == 0) {
            return note + desc;
        }
        // next is at least 12, so the walk always moves forward and ends.
        at += next;
    }
    return std::nullopt;
}

// Every note area of one table (sections or segments), until the note is found.
std::optional<std::uint64_t> FindInTable(const FileBytesReader& read, const ElfFields& fields,
                                         const ElfLayout& layout, bool section) {
    const std::uint64_t table = section ? layout.sectionTable : layout.segmentTable;
    const std::uint64_t entrySize = section ? layout.sectionEntry : layout.segmentEntry;
    const std::uint64_t count = section ? layout.sectionCount : layout.segmentCount;
    const std::uint64_t minimum = section ? (layout.wide ? 64 : 40) : (layout.wide ? 56 : 32);
    // A table offset of 0 means the file has no such table. The minimum is the full header size of
    // the class, and testing it first keeps entrySize from being zero in the division. The count
    // test keeps table + i * entrySize from wrapping.
    if (table == 0 || entrySize < minimum || count > (UINT64_MAX - table) / entrySize) {
        return std::nullopt;
    }
    for (std::uint64_t i = 0; i < count; ++i) {
        // An unreadable entry or a damaged note area is passed over, and the remaining entries are
        // still tried.
        if (const auto area = NoteAreaOf(fields, layout, table + i * entrySize, section)) {
            if (const auto found = FindInArea(read, fields, *area)) {
                return found;
            }
        }
    }
    return std::nullopt;
}

UniqueFd OpenRegularFile(const std::string& path, int mode) {
    // Not blocking on a pipe's open; the file kind is checked before anything is read.
    UniqueFd file(::open(path.c_str(), mode | O_CLOEXEC | O_NONBLOCK));
    struct stat info {};
    if (!file.valid() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return UniqueFd();
    }
    return file;
}

FileBytesReader ReaderOf(int fd) {
    // Captures the bare descriptor without owning it, so the reader must not be used after the
    // file is closed.
    return [fd](std::uint64_t offset, void* out, std::size_t size) {
        auto* bytes = static_cast<char*>(out);
        while (size > 0) {
            // pread may return fewer bytes than asked, hence the loop. It takes an explicit offset
            // and leaves the file position alone. End of file gives 0, which counts as failure
            // because the caller wants all the bytes.
            const ssize_t got = ::pread(fd, bytes, size, static_cast<off_t>(offset));
            if (got <= 0) {
                return false;
            }
            bytes += got;
            offset += static_cast<std::uint64_t>(got);
            size -= static_cast<std::size_t>(got);
        }
        return true;
    };
}

}  // namespace

std::string FileVersionText(const FileVersion& version) {
    return std::to_string(version[0]) + "." + std::to_string(version[1]) + "." +
           std::to_string(version[2]) + "." + std::to_string(version[3]);
}

std::optional<FileVersion> ParseFileVersion(const std::string& text) {
    FileVersion version{};
    std::size_t part = 0;
    std::uint32_t value = 0;
    std::size_t digits = 0;
    // Runs one step past the end and treats that step as a dot, so the last number is stored like
    // the others. "1.2.3" then ends with three parts and is refused, and "1.2.3.4." fails on the
    // empty number after its last dot.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const char c = i < text.size() ? text[i] : '.';
        // Five digits reach at most 99999, so value cannot overflow before the 65535 test at the
        // dot. A sixth digit is refused, even after leading zeros.
        if (c >= '0' && c <= '9' && digits < 5) {
            value = value * 10 + static_cast<std::uint32_t>(c - '0');
            ++digits;
        } else if (c == '.' && digits > 0 && value <= 0xFFFF && part < version.size()) {
            version[part++] = static_cast<std::uint16_t>(value);
            value = 0;
            digits = 0;
        } else {
            return std::nullopt;
        }
    }
    return part == version.size() ? std::optional(version) : std::nullopt;
}

std::optional<VersionNotePlace> FindVersionNote(const FileBytesReader& read) {
    unsigned char ident[16];
    // Byte 4 is the file class, 1 for 32-bit and 2 for 64-bit; byte 5 is the byte order, 1 for
    // little-endian and 2 for big-endian.
    if (!read(0, ident, sizeof(ident)) || std::memcmp(ident, "\177ELF", 4) != 0 ||
        (ident[4] != 1 && ident[4] != 2) || (ident[5] != 1 && ident[5] != 2)) {
        return std::nullopt;
    }
    const bool bigEndian = ident[5] == 2;
    const ElfFields fields(read, bigEndian);
    ElfLayout layout;
    if (!ReadLayout(fields, ident[4] == 2, layout)) {
        return std::nullopt;
    }
    // Section headers name every note; a stripped file keeps its loaded notes in segments.
    auto offset = FindInTable(read, fields, layout, true);
    if (!offset) {
        offset = FindInTable(read, fields, layout, false);
    }
    if (!offset) {
        return std::nullopt;
    }
    return VersionNotePlace{*offset, bigEndian};
}

std::optional<FileVersion> ReadFileVersion(const std::string& path) {
    const UniqueFd file = OpenRegularFile(path, O_RDONLY);
    if (!file.valid()) {
        return std::nullopt;
    }
    const FileBytesReader read = ReaderOf(file.get());
    const auto place = FindVersionNote(read);
    if (!place) {
        return std::nullopt;
    }
    const ElfFields fields(read, place->bigEndian);
    FileVersion version{};
    for (std::size_t i = 0; i < version.size(); ++i) {
        std::uint64_t value = 0;
        // Each number takes two bytes, so the four lie at offsets 0, 2, 4 and 6 of the
        // description.
        if (!fields.Get(place->offset + 2 * i, 2, value)) {
            return std::nullopt;
        }
        version[i] = static_cast<std::uint16_t>(value);
    }
    return version;
}

bool WriteFileVersion(const std::string& path, const FileVersion& version) {
    // Opened for reading as well as writing, because the note has to be found first.
    const UniqueFd file = OpenRegularFile(path, O_RDWR);
    if (!file.valid()) {
        return false;
    }
    const auto place = FindVersionNote(ReaderOf(file.get()));
    if (!place) {
        return false;
    }
    unsigned char bytes[kVersionBytes];
    for (std::size_t i = 0; i < version.size(); ++i) {
        const auto high = static_cast<unsigned char>(version[i] >> 8);
        const auto low = static_cast<unsigned char>(version[i] & 0xFF);
        // Stored in the file's own byte order, not the machine's: 0x0102 becomes 01 02 in a
        // big-endian file and 02 01 in a little-endian one.
        bytes[2 * i] = place->bigEndian ? high : low;
        bytes[2 * i + 1] = place->bigEndian ? low : high;
    }
    // All four numbers go out in one call, and a short write is reported as failure.
    return ::pwrite(file.get(), bytes, sizeof(bytes), static_cast<off_t>(place->offset)) ==
           static_cast<ssize_t>(sizeof(bytes));
}

}  // namespace vexa::platform
