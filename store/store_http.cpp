/*
 * Sends one blocking POST per call on a fresh curl handle and gathers the answer in a string. Each
 * request reads the settings and takes its own copy of the shared proxy, so a proxy change affects
 * requests that have not yet copied it. Failures of the transfer are reported in the reply, not by
 * an empty result.
 */
#include "store/store_http.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "store/store_settings.h"

namespace vexa::tivola {
namespace {

struct Proxy {
    std::optional<std::string> address;
    std::optional<std::string> credentials;
};

std::mutex proxyMutex;
Proxy proxy;

Proxy CurrentProxy() {
    // Address and credentials are copied under one lock, so a request never pairs an old address
    // with new credentials.
    std::lock_guard lock(proxyMutex);
    return proxy;
}

size_t AppendReplyBytes(char* data, size_t size, size_t count, void* reply) {
    // curl may call this many times per reply. Returning any other count than it passed in would
    // make it abort the transfer.
    static_cast<std::string*>(reply)->append(data, size * count);
    return size * count;
}

struct EasyDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

}  // namespace

void StartHttpClient() {
    static std::once_flag started;
    // Threads that arrive during the first call wait until it has finished.
    std::call_once(started, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

void SetProxy(const char* address, const char* credentials) {
    std::lock_guard lock(proxyMutex);
    proxy.address = address ? std::optional<std::string>(address) : std::nullopt;
    proxy.credentials = credentials ? std::optional<std::string>(credentials) : std::nullopt;
}

std::optional<HttpReply> StoreRequest(const char* path, const std::string& body, RequestKind kind) {
    StartHttpClient();
    std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (!curl) {
        return std::nullopt;
    }
    HttpReply reply;
    const StoreSettings settings = ReadStoreSettings();
    if (settings.server.empty()) {
        // The untouched reply says not transferred, status 0 and no body.
        return reply;
    }
    const Proxy via = CurrentProxy();
    CURL* handle = curl.get();
    // Only the proxy given to the library is used, never one from the environment.
    curl_easy_setopt(handle, CURLOPT_PROXY, via.address ? via.address->c_str() : "");
    if (via.address) {
        // An empty list overrides any no_proxy variable in the environment, which could otherwise
        // bypass the given proxy.
        curl_easy_setopt(handle, CURLOPT_NOPROXY, "");
        curl_easy_setopt(handle, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
        if (via.credentials) {
            curl_easy_setopt(handle, CURLOPT_PROXYUSERPWD, via.credentials->c_str());
        }
    }
    if (kind == RequestKind::kUpgradeCheck) {
        curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kUpgradeConnectLimitSeconds);
    }
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, settings.timeLimitSeconds);
    // Keeps curl from using signals for timeouts, which is needed when several threads make
    // requests.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    const std::string address = settings.server + path;
    curl_easy_setopt(handle, CURLOPT_URL, address.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &AppendReplyBytes);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(handle, CURLOPT_POST, 1L);
    // curl keeps this pointer without copying, so the body must live until the transfer ends. The
    // explicit size below also spares it from looking for a NUL.
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    reply.transferred = curl_easy_perform(handle) == CURLE_OK;
    // Asked even after a failed transfer: a status may have arrived before the connection broke.
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &reply.status);
    return reply;
}

}  // namespace vexa::tivola
