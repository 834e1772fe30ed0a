/*
 * Checks a package as a whole and then unpacks its members one after another into a sink. Both
 * entry points go through OpenChecked, which runs the CRC over the entire file before anything is
 * parsed and then sets a PackageInput cursor behind the CRC. From there the file is read strictly
 * forward: header texts, member count, then name, size and pieces of each member. A piece is
 * inflated, admitted by the guard and only then written to the sink. The first failure ends the
 * unpack, and members finished before it are not taken back.
 */
#include "app/files/backup/package_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "app/files/backup/package_bytes.h"
#include "platform/base/atomic_replace.h"
#include "platform/base/safe_paths.h"
#include "platform/base/text_convert.h"

namespace vexa::backup {

namespace {

// Smallest member record: name length, an empty name block is refused, so at least the
// two-byte zlib header and the four-byte trailer, and the size field.
constexpr std::uint64_t kMinMemberRecordSize = 4 + 6 + 4;

// A read may return fewer bytes than asked for, so it is repeated until all have arrived; an
// interrupted call is retried. The end of the file before that is a failure.
bool ReadExact(int fd, void* bytes, std::size_t size) {
    auto* out = static_cast<std::uint8_t*>(bytes);
    while (size > 0) {
        const ssize_t n = ::read(fd, out, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        out += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Kept apart because member data reports them differently: kBroken becomes kPackageBadBlock,
// kTooLarge becomes kPackageMalformed. kTooLarge also stands for bytes left over behind a complete
// stream.
enum class Inflated { kWhole, kBroken, kTooLarge };

// The reading side of a package: a cursor over the open file with the fixed buffers.
class PackageInput {
  public:
    explicit PackageInput(int fd) : fd_(fd) {
        // zlib reads the allocator fields during inflateInit, and null ones select its default
        // allocator.
        std::memset(&stream_, 0, sizeof(stream_));
        ready_ = ::inflateInit(&stream_) == Z_OK;
    }
    // The stream is ended only if it was set up; the descriptor is borrowed and stays open for the
    // caller.
    ~PackageInput() {
        if (ready_) {
            ::inflateEnd(&stream_);
        }
    }
    // A copy would end the same zlib state a second time.
    PackageInput(const PackageInput&) = delete;
    PackageInput& operator=(const PackageInput&) = delete;

    bool ready() const { return ready_; }

    // Positions the cursor; `fileSize` bounds every length read after it.
    bool Seek(std::uint64_t offset, std::uint64_t fileSize) {
        position_ = offset;
        fileSize_ = fileSize;
        return ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
    }

    // The difference is unsigned, so position_ must never pass fileSize_. It starts at 8, the
    // least size CheckMagicAndCrc gives, and every read tests the rest before it moves on.
    std::uint64_t remaining() const { return fileSize_ - position_; }

    bool ReadField(std::uint32_t& value) {
        std::uint8_t bytes[4];
        if (remaining() < sizeof(bytes) || !ReadExact(fd_, bytes, sizeof(bytes))) {
            return false;
        }
        position_ += sizeof(bytes);
        value = GetLittleEndian32(bytes);
        return true;
    }

    // Reads a block's length and bytes; false when it is longer than kMaxBlockSize or runs
    // past the end of the file.
    bool ReadBlock(std::uint32_t& length) {
        // The order matters: the length is held against the fixed buffer and the rest of the file
        // before any byte goes into block_. A length of 0 passes and leaves the meaning to the
        // caller.
        if (!ReadField(length) || length > kMaxBlockSize || remaining() < length ||
            !ReadExact(fd_, block_, length)) {
            return false;
        }
        position_ += length;
        return true;
    }

    // Inflates the block just read into the output buffer, as one complete zlib stream with
    // no bytes behind it.
    Inflated Inflate(std::uint32_t length, std::size_t& produced) {
        // One stream object serves all blocks; the reset drops the state of the last one, as each
        // block is a stream of its own.
        if (::inflateReset(&stream_) != Z_OK) {
            return Inflated::kBroken;
        }
        stream_.next_in = block_;
        stream_.avail_in = length;
        stream_.next_out = output_;
        stream_.avail_out = kMaxBlockSize;
        // All input and all output space are given at once, so a complete stream ends within this
        // single call.
        const int result = ::inflate(&stream_, Z_FINISH);
        produced = kMaxBlockSize - stream_.avail_out;
        if (result == Z_STREAM_END) {
            return stream_.avail_in == 0 ? Inflated::kWhole : Inflated::kTooLarge;
        }
        // A full output buffer without the end of the stream means more than 20480 bytes. With
        // room left over, the block was cut short or damaged and counts as broken.
        if (stream_.avail_out == 0 && (result == Z_OK || result == Z_BUF_ERROR)) {
            return Inflated::kTooLarge;
        }
        return Inflated::kBroken;
    }

    // Valid until the next Inflate, which writes over it.
    const std::uint8_t* output() const { return output_; }

  private:
    int fd_;
    bool ready_ = false;
    std::uint64_t position_ = 0;
    std::uint64_t fileSize_ = 0;
    z_stream stream_;
    std::uint8_t block_[kMaxBlockSize];
    std::uint8_t output_[kMaxBlockSize];
};

// A text block (header text or member name): a whole stream of at most `limit` bytes.
std::optional<std::string> ReadText(PackageInput& in, std::size_t limit) {
    std::uint32_t length = 0;
    std::size_t produced = 0;
    if (!in.ReadBlock(length)) {
        return std::nullopt;
    }
    // No bytes at all are no zlib stream, so an empty text is recognised here and not inflated.
    if (length == 0) {
        return std::string();
    }
    // The limit applies to the inflated text: with a limit of 255, 255 bytes pass and 256 are
    // refused.
    if (in.Inflate(length, produced) != Inflated::kWhole || produced > limit) {
        return std::nullopt;
    }
    return std::string(reinterpret_cast<const char*>(in.output()), produced);
}

// Reads with pread, so the file position plays no part and is not moved. Bytes 0 to 3 hold the
// magic, 4 to 7 the CRC, and the rest is what the CRC covers.
int CheckMagicAndCrc(int fd, std::uint64_t& fileSize) {
    struct stat info {};
    std::uint8_t head[kCrcStart];
    // A file of fewer than 4 bytes counts as a bad magic; one that ends within the CRC field is
    // malformed.
    if (::fstat(fd, &info) != 0 || ::pread(fd, head, 4, 0) != 4 ||
        GetLittleEndian32(head) != kPackageMagic) {
        return kPackageBadMagic;
    }
    if (::pread(fd, head + 4, 4, 4) != 4) {
        return kPackageMalformed;
    }
    std::uint8_t buffer[kCrcReadSize];
    uLong crc = ::crc32(0, nullptr, 0);
    off_t offset = kCrcStart;
    for (;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof(buffer), offset);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return kPackageMalformed;
        }
        if (n == 0) {
            break;
        }
        crc = ::crc32(crc, buffer, static_cast<uInt>(n));
        offset += n;
    }
    // The size is where the CRC pass ended, so later lengths are bounded by the bytes that were
    // really checked.
    fileSize = static_cast<std::uint64_t>(offset);
    return static_cast<std::uint32_t>(crc) == GetLittleEndian32(head + 4) ? kPackageOk
                                                                          : kPackageBadCrc;
}

int ReadHeaderTexts(PackageInput& in, const PackageLayout& layout,
                    std::vector<std::string>& texts) {
    // After a failure the list holds the texts read before the bad one.
    texts.clear();
    for (std::size_t i = 0; i < layout.headerTextCount; ++i) {
        auto text = ReadText(in, layout.headerTextLimits[i]);
        if (!text) {
            return kPackageMalformed;
        }
        texts.push_back(std::move(*text));
    }
    return kPackageOk;
}

int OpenChecked(int fd, const PackageLayout& layout, std::vector<std::string>& texts,
                PackageInput& in) {
    std::uint64_t fileSize = 0;
    // The checksum comes first, so no block of a damaged file is ever inflated.
    if (const int checked = CheckMagicAndCrc(fd, fileSize); checked != kPackageOk) {
        return checked;
    }
    // The check read by offset, so the descriptor may stand anywhere and has to be moved behind
    // the CRC. A zlib setup that failed in the constructor is also reported here.
    if (!in.ready() || !in.Seek(kCrcStart, fileSize)) {
        return kPackageMalformed;
    }
    return ReadHeaderTexts(in, layout, texts);
}

// Called after BeginMember or Admit has refused; a stop without a result of its own counts as
// malformed.
int GuardResult(const platform::UnpackGuard& guard) {
    switch (guard.stop()) {
        case platform::UnpackStop::kCancelled:
            return kPackageCancelled;
        case platform::UnpackStop::kNoSpace:
        case platform::UnpackStop::kTooCompressed:
            return kPackageTooLarge;
        default:
            return kPackageMalformed;
    }
}

int ExtractMemberData(PackageInput& in, MemberSink& sink, platform::UnpackGuard& guard,
                      std::uint32_t count, std::uint32_t index, std::uint32_t size,
                      PackageProgress progress, void* context) {
    std::uint32_t done = 0;
    // A member of 25000 bytes packed in pieces of 10240 takes three passes, with done at 10240,
    // 20480 and 25000. One of size 0 has no blocks and gets no progress call.
    while (done < size) {
        std::uint32_t length = 0;
        std::size_t produced = 0;
        if (!in.ReadBlock(length)) {
            return kPackageMalformed;
        }
        switch (in.Inflate(length, produced)) {
            case Inflated::kBroken:
                return kPackageBadBlock;
            case Inflated::kTooLarge:
                return kPackageMalformed;
            case Inflated::kWhole:
                break;
        }
        // An empty piece would never end the member.
        if (produced == 0) {
            return kPackageMalformed;
        }
        // The four length bytes count as packed data as well. This has to stay ahead of the write,
        // so that a refused piece never reaches the sink.
        if (!guard.Admit(sizeof(length) + length, produced)) {
            return GuardResult(guard);
        }
        if (!sink.Write(in.output(), produced)) {
            return kPackageMalformed;
        }
        done += static_cast<std::uint32_t>(produced);
        if (progress) {
            progress(context, count, index, size, done);
        }
    }
    return kPackageOk;
}

int ExtractMember(PackageInput& in, const PackageLayout& layout, MemberSink& sink,
                  platform::UnpackGuard& guard, std::uint32_t count, std::uint32_t index,
                  PackageProgress progress, void* context) {
    const auto stored = ReadText(in, kMaxBlockSize);
    if (!stored) {
        return kPackageMalformed;
    }
    const std::wstring storedName = text::AnsiToWide(*stored);
    // Tested on the stored name, before the next step could shorten it: "a/b" is refused for
    // firmware packages, while a backup package goes on with "b".
    if (layout.plainNamesOnly && !platform::IsPlainLocalName(text::WideToUtf8(storedName))) {
        return kPackageMalformed;
    }
    const auto name = platform::LocalNameFromOutside(storedName);
    std::uint32_t size = 0;
    if (!name || !in.ReadField(size)) {
        return kPackageMalformed;
    }
    // The rest of the package is the most that can hold the member's pieces.
    if (!guard.BeginMember(size, in.remaining())) {
        return GuardResult(guard);
    }
    if (!sink.Begin(text::WideToUtf8(*name), size)) {
        return kPackageMalformed;
    }
    const int result = ExtractMemberData(in, sink, guard, count, index, size, progress, context);
    // End also runs after a failed unpack, so that the member is closed; the earlier error is then
    // the one returned. If only the closing fails, the member still counts as malformed.
    if (!sink.End()) {
        return result == kPackageOk ? kPackageMalformed : result;
    }
    return result;
}

}  // namespace

FolderSink::FolderSink(std::string folder) : folder_(std::move(folder)) {
    if (folder_.empty() || folder_.back() != '/') {
        folder_ += '/';
    }
    // Members are created relative to this descriptor, so they all land in the same folder even if
    // its path changes meanwhile. A failed open shows only when Begin returns false.
    folderFd_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

FolderSink::~FolderSink() {
    End();
    if (folderFd_ >= 0) {
        ::close(folderFd_);
    }
}

bool FolderSink::Begin(const std::string& name, std::uint32_t) {
    End();
    if (folderFd_ < 0) {
        return false;
    }
    platform::UniqueFd file = platform::OpenNewFileNoFollow(folderFd_, name);
    // Files are only ever created new, so an existing one is removed and the creation tried once
    // more. A later member with the same name thus replaces the earlier one.
    if (!file.valid() && errno == EEXIST) {
        ::unlinkat(folderFd_, name.c_str(), 0);  // removes a link itself, never its target
        file = platform::OpenNewFileNoFollow(folderFd_, name);
    }
    if (!file.valid()) {
        return false;
    }
    memberFd_ = file.Release();
    // Listed before any data arrives, so a member whose unpack fails later is in the list too.
    paths_.push_back(folder_ + name);
    return true;
}

bool FolderSink::Write(const std::uint8_t* bytes, std::size_t size) {
    return memberFd_ >= 0 &&
           platform::WriteAllBytes(memberFd_,
                                   std::string_view(reinterpret_cast<const char*>(bytes), size));
}

// Succeeds when no member is open, so Begin and the destructor can call it freely. The descriptor
// is forgotten even if close fails, so it is never closed twice.
bool FolderSink::End() {
    if (memberFd_ < 0) {
        return true;
    }
    const bool closed = ::close(memberFd_) == 0;
    memberFd_ = -1;
    return closed;
}

int ReadPackageHeader(int fd, const PackageLayout& layout, std::vector<std::string>& texts) {
    // On the heap because the object holds two buffers of 20480 bytes each.
    auto in = std::make_unique<PackageInput>(fd);
    return OpenChecked(fd, layout, texts, *in);
}

int ExtractPackage(int fd, const PackageLayout& layout, std::vector<std::string>& texts,
                   std::uint32_t& memberCount, MemberSink& sink, platform::UnpackGuard& guard,
                   PackageProgress progress, void* context) {
    auto in = std::make_unique<PackageInput>(fd);
    if (const int opened = OpenChecked(fd, layout, texts, *in); opened != kPackageOk) {
        return opened;
    }
    std::uint32_t count = 0;
    if (!in->ReadField(count)) {
        return kPackageMalformed;
    }
    // Set before the checks below, so the caller sees the announced count even when it is refused.
    memberCount = count;
    // Each member takes at least 14 bytes, so 1400 remaining bytes allow at most 100 members. The
    // product is taken in 64 bits, as a large count would wrap in 32.
    if ((layout.maxMembers != 0 && count > layout.maxMembers) ||
        static_cast<std::uint64_t>(count) * kMinMemberRecordSize > in->remaining()) {
        return kPackageMalformed;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        if (const int result = ExtractMember(*in, layout, sink, guard, count, i, progress, context);
            result != kPackageOk) {
            return result;
        }
    }
    return kPackageOk;
}

}  // namespace vexa::backup
