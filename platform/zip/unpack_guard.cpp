/*
 * Decides before a member is created, and again before a piece of it is written, whether an unpack
 * may go on. BeginMember sets the size that the Admit calls after it are measured against, while
 * the packed and produced totals run on across members. The first refusal stays in stop_, and both
 * calls return false from then on.
 */
#include "platform/zip/unpack_guard.h"

#include <sys/statvfs.h>

#include <limits>
#include <utility>

namespace vexa::platform {

namespace {

// a * b + c, held at the largest value instead of wrapping.
std::uint64_t SaturatingMulAdd(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    // Dividing keeps the test itself from wrapping: with b = 100, an a above (kMax - c) / 100 is
    // held at kMax.
    if (b != 0 && a > (kMax - c) / b) {
        return kMax;
    }
    return a * b + c;
}

}  // namespace

std::optional<std::uint64_t> FreeBytesOf(int fd) {
    struct statvfs info {};
    if (fd < 0 || ::fstatvfs(fd, &info) != 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

UnpackGuard::UnpackGuard(int folderFd, const std::atomic<bool>* cancel, UnpackLimits limits)
    : UnpackGuard([folderFd] { return FreeBytesOf(folderFd); }, cancel, limits) {}

UnpackGuard::UnpackGuard(FreeSpace freeSpace, const std::atomic<bool>* cancel, UnpackLimits limits)
    : freeSpace_(std::move(freeSpace)), cancel_(cancel), limits_(limits) {}

bool UnpackGuard::Stop(UnpackStop why) {
    stop_ = why;
    return false;
}

std::uint64_t UnpackGuard::RatioCeiling(std::uint64_t packed) const {
    return SaturatingMulAdd(packed, limits_.maxRatio, limits_.ratioAllowance);
}

bool UnpackGuard::BeginMember(std::uint64_t declared, std::uint64_t packedBound) {
    if (stop_ != UnpackStop::kNone) {
        return false;
    }
    if (CancelRequested()) {
        return Stop(UnpackStop::kCancelled);
    }
    declared_ = declared;
    producedOfMember_ = 0;
    if (declared > RatioCeiling(packedBound)) {
        return Stop(UnpackStop::kTooCompressed);
    }
    if (declared == 0) {
        return true;
    }
    const std::optional<std::uint64_t> free = freeSpace_ ? freeSpace_() : std::nullopt;
    // The reserve is compared first because the unsigned subtraction would otherwise wrap: 40 MiB
    // free with 32 MiB reserved admits up to 8 MiB. Unknown free space refuses too.
    if (!free || *free < limits_.reserve || *free - limits_.reserve < declared) {
        return Stop(UnpackStop::kNoSpace);
    }
    return true;
}

bool UnpackGuard::Admit(std::uint64_t packed, std::uint64_t produced) {
    if (stop_ != UnpackStop::kNone) {
        return false;
    }
    if (CancelRequested()) {
        return Stop(UnpackStop::kCancelled);
    }
    // The difference cannot wrap, since this check keeps producedOfMember_ at or below declared_.
    if (produced > declared_ - producedOfMember_) {
        return Stop(UnpackStop::kOverrun);
    }
    producedOfMember_ += produced;
    packed_ += packed;
    produced_ += produced;
    // Under the default limits, 1000 packed bytes allow 100000 + 1048576 = 1148576 produced bytes.
    if (produced_ > RatioCeiling(packed_)) {
        return Stop(UnpackStop::kTooCompressed);
    }
    return true;
}

}  // namespace vexa::platform
