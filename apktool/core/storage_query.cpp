/*
 * Asks the phone's companion for the figures of one storage over a connection of its own.
 * QueryStorage sends a bare header, reads the reply's header to learn the body's length, then the
 * body, and leaves the decoding to ParseStorageReply. StorageFigure turns the decimal texts into
 * numbers. A failed step gives an empty result, and the connection closes with its owner.
 */
#include "apktool/core/storage_query.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "common/package_stream.h"
#include "common/phone_modules.h"
#include "platform/base/tcp_socket.h"
#include "platform/base/text_convert.h"

namespace {

constexpr int kReadLimitMs = 5000;
constexpr auto kQuestionLimit = std::chrono::seconds(20);
// No storage reply comes near this; a larger announcement is not a storage reply.
constexpr std::uint64_t kMaxReplyLength = 64 * 1024;

bool ReadText(CPackageStream& stream, std::string& text) {
    std::string_view utf8;
    if (!stream.ReadUtf8(utf8)) {
        return false;
    }
    text.assign(utf8);
    return true;
}

// Receives exactly size bytes before the deadline.
bool ReceiveBefore(int fd, char* out, std::size_t size,
                   std::chrono::steady_clock::time_point deadline) {
    // recv may deliver fewer bytes than asked for, so the rest is read in further rounds. The
    // deadline is checked only between reads; one already begun can run on until the socket's own
    // time-out.
    while (size > 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        const ssize_t n = recv(fd, out, size, 0);
        if (n <= 0) {
            return false;
        }
        out += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

// Reads leading digits: "12ab" gives 12, "-5" and "" give 0.
std::uint64_t StorageFigure(std::string_view text) {
    if (text.empty() || text.front() == '-') {
        return 0;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            break;  // the digits before it count, as a decimal read gives them
        }
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, so value never overflows. With 922337203685477580 read so far,
        // a 7 still fits and gives INT64_MAX exactly; an 8 returns the maximum instead.
        if (value > (static_cast<std::uint64_t>(INT64_MAX) - digit) / 10) {
            return static_cast<std::uint64_t>(INT64_MAX);
        }
        value = value * 10 + digit;
    }
    return value;
}

std::optional<StorageState> ParseStorageReply(StorageKind kind, std::uint8_t status,
                                              std::string_view body) {
    CPackageStream stream;
    stream.Write(body.data(), body.size());
    stream.SeekToBegin();
    StorageState storage;
    std::string text;
    // A data partition reply carries just the two figures, so its state and path keep their
    // defaults. The other kinds put state and path before them, and the reads must follow that
    // order.
    if (kind == StorageKind::kDataPartition) {
        if (status > 1) {
            return std::nullopt;
        }
    } else {
        if (!ReadText(stream, text)) {
            return std::nullopt;
        }
        // An empty state leaves the default "unmounted".
        if (!text.empty()) {
            storage.state = vexa::text::Utf8ToWide(text);
        }
        if (!ReadText(stream, text)) {
            return std::nullopt;
        }
        storage.rootPath = vexa::text::Utf8ToWide(text);
    }
    if (!ReadText(stream, text)) {
        return std::nullopt;
    }
    storage.totalBytes = StorageFigure(text);
    if (!ReadText(stream, text)) {
        return std::nullopt;
    }
    storage.freeBytes = StorageFigure(text);
    return storage;
}

std::optional<StorageState> QueryStorage(const vexa::platform::SocketEndpoint& phoneChannel,
                                         StorageKind kind) {
    // One deadline covers both header and body.
    const auto deadline = std::chrono::steady_clock::now() + kQuestionLimit;
    vexa::platform::UniqueFd channel = vexa::platform::ConnectSocket(phoneChannel);
    if (!channel.valid()) {
        return std::nullopt;
    }
    const timeval limit{kReadLimitMs / 1000, 0};
    setsockopt(channel.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    CPackageStream request;
    WritePackageHeader(request, {module_system, static_cast<std::uint8_t>(kind), kPackageHeaderSize,
                                 kPackageStatusRequest, 0});
    if (!vexa::platform::SendAll(
            channel.get(), std::string_view(reinterpret_cast<const char*>(request.GetBuffer()),
                                            request.GetLength()))) {
        return std::nullopt;
    }
    char head[kPackageHeaderSize];
    if (!ReceiveBefore(channel.get(), head, sizeof(head), deadline)) {
        return std::nullopt;
    }
    CPackageStream headStream;
    headStream.Write(head, sizeof(head));
    headStream.SeekToBegin();
    const PackageHeader header = ReadPackageHeader(headStream);
    // The length includes the header; a smaller one would wrap around in the subtraction below.
    if (header.length < kPackageHeaderSize || header.length > kMaxReplyLength) {
        return std::nullopt;
    }
    std::string body(header.length - kPackageHeaderSize, '\0');
    if (!ReceiveBefore(channel.get(), body.data(), body.size(), deadline)) {
        return std::nullopt;
    }
    return ParseStorageReply(kind, header.status, body);
}
