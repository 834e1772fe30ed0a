// The update package's transfer into an open file, and its signature's into memory (libcurl).
// Both give up when no connection is made within 15 s or nothing arrives for 30 s, and stop
// as soon as the cancel flag is set, even while the server sends nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vexa::renovix {

struct DownloadProxy {
    std::string proxy;        // "host:port"; empty: a direct connection
    std::string credentials;  // "user:password", only with a proxy
};

struct DownloadLimits {
    long connectSeconds = 15;
    long stallSeconds = 30;
};

enum class DownloadResult { kDone, kFailed, kCanceled };

// Called with (total, done) in bytes at most every 300 ms while the transfer runs.
using DownloadProgress = std::function<void(std::uint64_t total, std::uint64_t done)>;

// Writes the body of `url` to `fd` (from its current position). kDone only for a complete
// transfer with status 200 whose every byte was written; redirects are not followed.
DownloadResult DownloadToFile(const std::string& url, int fd, const DownloadProxy& proxy,
                              const std::atomic<bool>& cancel, const DownloadProgress& progress,
                              const DownloadLimits& limits = {});

// A small body (at most `maxBytes`) with status 200; nothing otherwise.
std::optional<std::string> DownloadSmall(const std::string& url, std::size_t maxBytes,
                                         const DownloadProxy& proxy,
                                         const std::atomic<bool>& cancel,
                                         const DownloadLimits& limits = {});

}  // namespace vexa::renovix
