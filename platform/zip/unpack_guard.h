// UnpackGuard: what keeps one unpack of archive members into a folder from being an archive
// bomb. Before a member is created, its declared size is checked against the free space of
// the folder's file system and against what the packed bytes that can still hold it may
// sanely inflate to; while it is written, a member never grows past its declared size, and
// the unpack never gets far beyond a sane ratio to the packed bytes read so far; and a cancel
// flag stops the unpack between two pieces. No Qt, no archive format: the reader of each
// format feeds it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

namespace vexa::platform {

struct UnpackLimits {
    // Unpacked bytes per packed byte that an unpack may reach. The suite's own members stay
    // far below it (text deflates about ten to one, packages hardly at all); deflate itself
    // reaches about a thousand to one on repeated bytes, which is what bombs are made of.
    std::uint64_t maxRatio = 100;
    // Unpacked bytes that the ratio does not count, for small members of repeated bytes.
    std::uint64_t ratioAllowance = std::uint64_t{1} << 20;
    // Bytes left free on the target's file system after each member.
    std::uint64_t reserve = std::uint64_t{32} << 20;
};

// Why the guard stopped an unpack.
enum class UnpackStop {
    kNone,
    kNoSpace,        // a member larger than the free space allows
    kTooCompressed,  // a member that would inflate beyond the sane ratio
    kOverrun,        // a member growing past its declared size
    kCancelled,
};

class UnpackGuard {
  public:
    // The free bytes of the target's file system; nothing when they cannot be learnt.
    using FreeSpace = std::function<std::optional<std::uint64_t>()>;

    // Guards an unpack into the open folder `folderFd`, whose free space is asked of its file
    // system; `cancel`, when given, stops the unpack once set.
    explicit UnpackGuard(int folderFd, const std::atomic<bool>* cancel = nullptr,
                         UnpackLimits limits = {});
    UnpackGuard(FreeSpace freeSpace, const std::atomic<bool>* cancel, UnpackLimits limits = {});

    // A member of `declared` bytes begins, held in at most `packedBound` packed bytes (what
    // is left of the archive). False, with stop() telling why, when it must not be created.
    bool BeginMember(std::uint64_t declared, std::uint64_t packedBound);
    // `produced` more bytes of the current member, unpacked from `packed` more packed bytes,
    // are about to be written. False, with stop() telling why, when they must not be.
    bool Admit(std::uint64_t packed, std::uint64_t produced);

    UnpackStop stop() const { return stop_; }

  private:
    bool Stop(UnpackStop why);
    bool CancelRequested() const { return cancel_ != nullptr && cancel_->load(); }
    std::uint64_t RatioCeiling(std::uint64_t packed) const;

    FreeSpace freeSpace_;
    const std::atomic<bool>* cancel_;
    UnpackLimits limits_;
    std::uint64_t declared_ = 0;  // of the current member
    std::uint64_t producedOfMember_ = 0;
    std::uint64_t packed_ = 0;  // of the whole unpack
    std::uint64_t produced_ = 0;
    UnpackStop stop_ = UnpackStop::kNone;
};

// The bytes that the file system of the open file or folder leaves to unprivileged users.
std::optional<std::uint64_t> FreeBytesOf(int fd);

}  // namespace vexa::platform
