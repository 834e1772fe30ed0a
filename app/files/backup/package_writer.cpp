/*
 * Writes a package in one forward pass into the descriptor that AtomicReplaceFile supplies, then
 * goes back once to fill in the checksum. WritePackageFile checks its arguments, and WriteContent
 * emits magic, a zero CRC field, the header texts, the member count and the member records.
 * PackageOutput turns a text or a file piece into a length field and a zlib block, so the order of
 * the calls on it is the byte order of the file. A false from a lower step goes straight up and
 * fails the package. StoreCrc has to run last, since it reads the finished bytes back.
 */
#include "app/files/backup/package_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <memory>
#include <string_view>

#include "app/files/backup/package_bytes.h"
#include "platform/base/atomic_replace.h"
#include "platform/base/text_convert.h"
#include "platform/base/unique_fd.h"

namespace vexa::backup {

namespace {

using platform::UniqueFd;
using platform::WriteAllBytes;

// The fixed buffers of one package write.
class PackageOutput {
  public:
    explicit PackageOutput(int fd) : fd_(fd) {}

    bool WriteField(std::uint32_t value) {
        std::uint8_t bytes[4];
        PutLittleEndian32(bytes, value);
        return Write(bytes, sizeof(bytes));
    }

    // One length field and the zlib block of the bytes, at the default level 6.
    bool WriteBlock(const std::uint8_t* bytes, std::size_t size) {
        // compress takes the room in block_ through length and returns the packed size in it.
        // Input over kPieceSize is refused before zlib sees it; empty input still gives a short,
        // complete stream.
        uLongf length = kMaxBlockSize;
        if (size > kPieceSize || ::compress(block_ + 4, &length, bytes, size) != Z_OK) {
            return false;
        }
        PutLittleEndian32(block_, static_cast<std::uint32_t>(length));
        return Write(block_, 4 + length);
    }

    bool WriteBlock(std::string_view text) {
        return WriteBlock(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    }

    std::uint8_t* piece() { return piece_; }

  private:
    bool Write(const void* bytes, std::size_t size) {
        return WriteAllBytes(fd_, std::string_view(static_cast<const char*>(bytes), size));
    }

    int fd_;
    std::uint8_t piece_[kPieceSize];
    // The first four bytes hold the length, so that field and block leave in one write. piece_ is
    // separate because compress reads from it while filling this buffer.
    std::uint8_t block_[4 + kMaxBlockSize];
};

std::string BaseName(const std::string& path) {
    const std::size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

// Fills the piece as far as the file allows; the count read, or -1 on a read error.
ssize_t ReadPiece(int fd, std::uint8_t* piece, std::size_t wanted) {
    std::size_t filled = 0;
    while (filled < wanted) {
        const ssize_t n = ::read(fd, piece + filled, wanted - filled);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return -1;
        }
        if (n == 0) {
            break;
        }
        filled += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(filled);
}

bool WriteMember(PackageOutput& out, const std::string& memberPath, std::uint32_t count,
                 std::uint32_t index, PackageProgress progress, void* context) {
    // The path is cut while still UTF-8. In the code page the second byte of a character can be
    // 0x5C, a backslash (乗 is 81 5C), and a cut after the conversion would split it.
    const std::string name = text::WideToAnsi(text::Utf8ToWide(BaseName(memberPath)));
    UniqueFd member(::open(memberPath.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    // fstat asks the open descriptor, so the checks hold for the very file read below. The size
    // must fit the 32-bit field: 4294967295 bytes still pass.
    if (!member.valid() || ::fstat(member.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_size) > std::numeric_limits<std::uint32_t>::max()) {
        return false;
    }
    const auto size = static_cast<std::uint32_t>(info.st_size);
    if (!out.WriteBlock(name) || !out.WriteField(size)) {
        return false;
    }
    // No blocks follow a size of 0, yet progress is reported once.
    if (size == 0) {
        if (progress) {
            progress(context, count, index, 0, 0);
        }
        return true;
    }
    // The size is fixed by now, so bytes appended to the file later are not read. With pieces of
    // 10240, a member of 25000 bytes gives 10240, 10240 and 4520.
    std::uint32_t done = 0;
    while (done < size) {
        const std::size_t wanted = std::min<std::size_t>(kPieceSize, size - done);
        const ssize_t got = ReadPiece(member.get(), out.piece(), wanted);
        // A member that shrank since its size was taken cannot fill its record.
        if (got != static_cast<ssize_t>(wanted) || !out.WriteBlock(out.piece(), wanted)) {
            return false;
        }
        done += static_cast<std::uint32_t>(wanted);
        if (progress) {
            progress(context, count, index, size, done);
        }
    }
    return true;
}

// The CRC-32 of everything from kCrcStart, in a second pass over the written file.
bool StoreCrc(int fd) {
    std::uint8_t buffer[kCrcReadSize];
    uLong crc = ::crc32(0, nullptr, 0);
    // pread and pwrite take explicit offsets, so the write position left by WriteContent does not
    // matter, but the descriptor must be open for reading too.
    for (off_t offset = kCrcStart;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof(buffer), offset);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            break;
        }
        crc = ::crc32(crc, buffer, static_cast<uInt>(n));
        offset += n;
    }
    std::uint8_t field[4];
    PutLittleEndian32(field, static_cast<std::uint32_t>(crc));
    return ::pwrite(fd, field, sizeof(field), 4) == static_cast<ssize_t>(sizeof(field));
}

bool WriteContent(int fd, const PackageLayout& layout, const std::vector<std::string>& headerTexts,
                  const std::vector<std::string>& memberPaths, PackageProgress progress,
                  void* context) {
    auto out = std::make_unique<PackageOutput>(fd);
    // The zero keeps the place of the CRC at offset 4.
    if (!out->WriteField(kPackageMagic) || !out->WriteField(0)) {
        return false;
    }
    for (std::size_t i = 0; i < layout.headerTextCount; ++i) {
        if (!out->WriteBlock(headerTexts[i])) {
            return false;
        }
    }
    const auto count = static_cast<std::uint32_t>(memberPaths.size());
    if (!out->WriteField(count)) {
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!WriteMember(*out, memberPaths[i], count, i, progress, context)) {
            return false;
        }
    }
    return StoreCrc(fd);
}

}  // namespace

bool WritePackageFile(const std::string& path, const PackageLayout& layout,
                      const std::vector<std::string>& headerTexts,
                      const std::vector<std::string>& memberPaths, PackageProgress progress,
                      void* context) {
    // The comparison with headerTextCount lets the loops index headerTexts by it; the upper bound
    // lets WriteContent narrow the member count to 32 bits.
    if (memberPaths.empty() || path.empty() || headerTexts.size() != layout.headerTextCount ||
        memberPaths.size() > std::numeric_limits<std::uint32_t>::max()) {
        return false;
    }
    for (std::size_t i = 0; i < layout.headerTextCount; ++i) {
        if (headerTexts[i].size() > layout.headerTextLimits[i]) {
            return false;
        }
    }
    return platform::AtomicReplaceFile(
        path,
        [&](int fd) {
            return WriteContent(fd, layout, headerTexts, memberPaths, progress, context);
        },
        0644);
}

}  // namespace vexa::backup
