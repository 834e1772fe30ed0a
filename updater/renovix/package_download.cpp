/*
 * Fetches one URL per call through libcurl and blocks the calling thread until the transfer ends.
 * Each of the two public functions fills a Transfer on its stack with one target, a descriptor or
 * a string, and passes it to Perform. Perform registers WriteBlock and OnProgress with that same
 * Transfer as their context, so the callbacks and the final verdict share its state. A callback
 * ends the transfer through its return value, and Perform then decides between done, failed and
 * canceled.
 */
#include "updater/renovix/package_download.h"

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <new>

#include "platform/base/atomic_replace.h"

namespace vexa::renovix {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kProgressPeriod = std::chrono::milliseconds(300);

struct EasyDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

// The pointers are borrowed: the flag, the string and the progress function have to outlive the
// Perform call that uses them.
struct Transfer {
    const std::atomic<bool>* cancel = nullptr;
    // The file target, or the memory target with its limit.
    int fd = -1;
    std::string* memory = nullptr;
    std::size_t maxBytes = 0;
    // Set when the target refuses bytes, but not on a cancel, which Perform reads from the flag
    // itself.
    bool writeFailed = false;
    const DownloadProgress* progress = nullptr;
    // Starts at the clock's epoch, so the first progress call normally passes the period test at
    // once.
    Clock::time_point lastProgress{};
};

// libcurl compares the returned count with the bytes it offered and ends the transfer with a write
// error when they differ, so returning 0 for a non-empty block means stop.
size_t WriteBlock(char* data, size_t size, size_t count, void* target) {
    auto* transfer = static_cast<Transfer*>(target);
    const std::size_t bytes = size * count;
    if (transfer->cancel->load()) {
        return 0;
    }
    if (transfer->memory) {
        // Tested before appending, so the body never grows past the limit. With a limit of 64 and
        // 60 bytes held, a block of 4 fits, while a block of 10 is refused whole.
        if (transfer->memory->size() + bytes > transfer->maxBytes) {
            transfer->writeFailed = true;
            return 0;
        }
        // An exception must not unwind through libcurl's C code, so running out of memory is
        // turned into a failed write.
        try {
            transfer->memory->append(data, bytes);
        } catch (const std::bad_alloc&) {
            transfer->writeFailed = true;
            return 0;
        }
        return bytes;
    }
    // A short write (a full disk) ends the transfer rather than leaving a hole in the file.
    if (!platform::WriteAllBytes(transfer->fd, std::string_view(data, bytes))) {
        transfer->writeFailed = true;
        return 0;
    }
    return bytes;
}

// Runs about once a second even while nothing arrives, so a cancel also ends a stalled
// transfer.
int OnProgress(void* target, curl_off_t total, curl_off_t done, curl_off_t, curl_off_t) {
    auto* transfer = static_cast<Transfer*>(target);
    if (transfer->cancel->load()) {
        // A nonzero result makes libcurl abort the transfer.
        return 1;
    }
    // The pointer is null for a memory download, and calling an empty std::function would throw
    // into libcurl.
    if (transfer->progress && *transfer->progress) {
        const auto now = Clock::now();
        // Calls inside the period are dropped, not delayed, so the last report may come before
        // done reaches total. The total is 0 while the size is unknown.
        if (now - transfer->lastProgress >= kProgressPeriod) {
            transfer->lastProgress = now;
            (*transfer->progress)(static_cast<std::uint64_t>(total),
                                  static_cast<std::uint64_t>(done));
        }
    }
    return 0;
}

DownloadResult Perform(const std::string& url, Transfer& transfer, const DownloadProxy& proxy,
                       const DownloadLimits& limits) {
    // The global setup must run once per process; call_once makes a second thread wait until the
    // first has finished it.
    static std::once_flag started;
    std::call_once(started, [] { curl_global_init(CURL_GLOBAL_ALL); });
    std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (!curl) {
        return DownloadResult::kFailed;
    }
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &WriteBlock);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    // The progress callback is off by default, and without it a cancel would go unnoticed while no
    // data arrives.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
    // Keeps libcurl from using signals for timeouts, which would be unsuitable in a program with
    // several threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, limits.connectSeconds);
    // Together with the next option this ends a transfer that stays below 1 byte per second for
    // stallSeconds.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, limits.stallSeconds);
    // Only the proxy given on the command line is used, never one from the environment.
    curl_easy_setopt(handle, CURLOPT_PROXY, proxy.proxy.c_str());
    if (!proxy.proxy.empty()) {
        curl_easy_setopt(handle, CURLOPT_NOPROXY, "");
        curl_easy_setopt(handle, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
        if (!proxy.credentials.empty()) {
            curl_easy_setopt(handle, CURLOPT_PROXYUSERPWD, proxy.credentials.c_str());
        }
    }
    const bool transferred = curl_easy_perform(handle) == CURLE_OK;
    // Stays 0 when no response arrived, which the test for 200 below rejects.
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    // Checked before the result, because a canceled transfer also shows up as a libcurl error. A
    // cancel set just after the last byte counts as canceled too.
    if (transfer.cancel->load()) {
        return DownloadResult::kCanceled;
    }
    // libcurl reports success for a 404 page that arrived completely, hence the status test. The
    // target then already holds that page's bytes.
    return transferred && status == 200 && !transfer.writeFailed ? DownloadResult::kDone
                                                                 : DownloadResult::kFailed;
}

}  // namespace

// The descriptor stays open and remains the caller's. After a failure or a cancel it keeps
// whatever was written so far.
DownloadResult DownloadToFile(const std::string& url, int fd, const DownloadProxy& proxy,
                              const std::atomic<bool>& cancel, const DownloadProgress& progress,
                              const DownloadLimits& limits) {
    Transfer transfer;
    transfer.cancel = &cancel;
    transfer.fd = fd;
    transfer.progress = &progress;
    return Perform(url, transfer, proxy, limits);
}

// Failure, cancel and an oversized body all give nullopt; a caller that must tell a cancel apart
// has to look at its own flag.
std::optional<std::string> DownloadSmall(const std::string& url, std::size_t maxBytes,
                                         const DownloadProxy& proxy,
                                         const std::atomic<bool>& cancel,
                                         const DownloadLimits& limits) {
    std::string body;
    Transfer transfer;
    transfer.cancel = &cancel;
    transfer.memory = &body;
    transfer.maxBytes = maxBytes;
    if (Perform(url, transfer, proxy, limits) != DownloadResult::kDone) {
        return std::nullopt;
    }
    return body;
}

}  // namespace vexa::renovix
