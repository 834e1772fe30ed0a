/*
 * Fetches one manifest over HTTP with a fresh libcurl handle and returns its body as a string.
 * DownloadManifest sets the options, libcurl feeds the received blocks to AppendBlock, and the
 * collected Reply is handed out only after a complete transfer with status 200.
 */
#include "updater/vernix/manifest_download.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <new>

namespace vexa::vernix {
namespace {

constexpr long kConnectSeconds = 15;
constexpr long kStallSeconds = 30;

struct Reply {
    std::string body;
    bool outOfMemory = false;
};

// libcurl treats a returned count other than size * count as a write error. The exception is
// caught here because it must not pass through libcurl's C code.
size_t AppendBlock(char* data, size_t size, size_t count, void* target) {
    auto* reply = static_cast<Reply*>(target);
    try {
        reply->body.append(data, size * count);
    } catch (const std::bad_alloc&) {
        reply->outOfMemory = true;
        return 0;  // aborts the transfer
    }
    return size * count;
}

struct EasyDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

}  // namespace

std::optional<std::string> DownloadManifest(const std::string& url, const ProxyInfo& proxy) {
    static std::once_flag started;
    // Global setup must happen before the first handle; call_once keeps simultaneous first calls
    // from racing.
    std::call_once(started, [] { curl_global_init(CURL_GLOBAL_ALL); });
    std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (!curl) {
        return std::nullopt;
    }
    CURL* handle = curl.get();
    Reply reply;
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &AppendBlock);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, "mobivane-agent/1.0");
    // Keeps libcurl from using signals for timeouts, which matters in a program with several
    // threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
    // Together with the next option: less than 1 byte per second for 30 s ends the transfer.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
    // Only the proxy given to the library is used, never one from the environment.
    curl_easy_setopt(handle, CURLOPT_PROXY, proxy.proxy.c_str());
    if (!proxy.proxy.empty()) {
        // An empty list overrides a no_proxy environment variable, which could otherwise bypass
        // the given proxy.
        curl_easy_setopt(handle, CURLOPT_NOPROXY, "");
        curl_easy_setopt(handle, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
        if (!proxy.credentials.empty()) {
            curl_easy_setopt(handle, CURLOPT_PROXYUSERPWD, proxy.credentials.c_str());
        }
    }
    const bool transferred = curl_easy_perform(handle) == CURLE_OK;
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    // libcurl reports success for a finished 404 or 302 reply too, so the status is tested
    // separately.
    if (!transferred || status != 200 || reply.outOfMemory) {
        return std::nullopt;
    }
    return std::move(reply.body);
}

}  // namespace vexa::vernix
