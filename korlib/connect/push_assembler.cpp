/*
 * Collects raw bytes in buffer_ and cuts them into packages by the length in each header. After an
 * Append, Next should be called until it returns nothing, since one read can complete several
 * packages. start_ moves past each package taken, so the bytes behind it need not be shifted every
 * time.
 */
#include "korlib/connect/push_assembler.h"

#include "common/package_stream.h"
#include "outside/jotter/jotter.h"

void PushPackageAssembler::Append(const std::uint8_t* bytes, std::size_t size) {
    buffer_.insert(buffer_.end(), bytes, bytes + size);
}

std::optional<PushedPackage> PushPackageAssembler::Next() {
    if (Pending() < kPackageHeaderSize) {
        return std::nullopt;
    }
    CPackageStream head;
    head.Write(buffer_.data() + start_, kPackageHeaderSize);
    head.SeekToBegin();
    const PackageHeader header = ReadPackageHeader(head);
    if (header.length < kPackageHeaderSize || header.length > kMaxPackageLength) {
        LOG_Error("[PushPackageAssembler] package of %llu bytes announced, stream dropped.%s:%d",
                  static_cast<unsigned long long>(header.length), __FILE__, __LINE__);
        Reset();
        return std::nullopt;
    }
    // Nothing is consumed while the body is incomplete, so the same header is parsed again on the
    // next call.
    if (Pending() < header.length) {
        return std::nullopt;
    }
    PushedPackage package;
    package.header = header;
    const auto bodyStart =
        buffer_.begin() + static_cast<std::ptrdiff_t>(start_ + kPackageHeaderSize);
    package.body.assign(
        bodyStart, bodyStart + static_cast<std::ptrdiff_t>(header.length - kPackageHeaderSize));
    start_ += header.length;
    // Keeps the buffer from growing without end while packages keep arriving back to back.
    if (start_ == buffer_.size()) {
        buffer_.clear();
        start_ = 0;
    } else if (start_ > buffer_.size() / 2) {
        // Erasing only past the halfway mark keeps moves rare: with 150 bytes held and 100 taken,
        // the last 50 move to the front.
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
        start_ = 0;
    }
    return package;
}

void PushPackageAssembler::Reset() {
    buffer_.clear();
    start_ = 0;
}
