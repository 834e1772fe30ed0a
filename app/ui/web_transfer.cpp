#include "app/ui/web_transfer.h"

#include <curl/curl.h>

#include <memory>

#include "app/ui/common_util.h"
#include "outside/jotter/jotter.h"
#include "platform/base/text_convert.h"
#include "settings/QLM.h"

namespace vexa::app {
namespace {

using vexa::text::WideToUtf8;

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

size_t WriteToFile(char* data, size_t size, size_t count, void* file) {
    return std::fwrite(data, size, count, static_cast<std::FILE*>(file)) * size;
}

size_t AppendToText(char* data, size_t size, size_t count, void* text) {
    static_cast<std::string*>(text)->append(data, size * count);
    return size * count;
}

// Points the request at the proxy of the stored settings; without one no proxy is used,
// whatever the environment says.
void ApplyProxy(CURL* curl) {
    const ProxySettings proxy = CCommonUtil::GetProxySettings();
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "");
    curl_easy_setopt(curl, CURLOPT_PROXY, WideToUtf8(proxy.server).c_str());
    if (proxy.server.empty()) {
        return;
    }
    curl_easy_setopt(curl, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
    if (!proxy.account.empty()) {
        curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, WideToUtf8(proxy.account).c_str());
        curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, WideToUtf8(proxy.password).c_str());
    }
}

long Seconds(int (*get)(int*), long fallback) {
    int value = 0;
    return get(&value) && value > 0 ? value : fallback;
}

void ApplyTimeouts(CURL* curl) {
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT,
                     Seconds(QLM_GetConnectTimeout, kDefaultConnectTimeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME,
                     Seconds(QLM_GetLowSpeedTimeout, kDefaultLowSpeedTimeoutSeconds));
}

struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// A handle for `address` with the program's agent, redirects and proxy; null when libcurl
// cannot make one.
CurlHandle OpenHandle(const std::string& address) {
    CurlHandle curl(curl_easy_init());
    if (!curl) {
        return curl;
    }
    curl_easy_setopt(curl.get(), CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_USERAGENT, kProgramUserAgent);
    curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    ApplyProxy(curl.get());
    return curl;
}

WebTransferResult Perform(CURL* curl) {
    WebTransferResult result;
    result.madeHandle = true;
    const CURLcode code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    result.error = static_cast<int>(code);
    if (code != CURLE_OK) {
        LOG_Error("[WebTransfer] transfer failed: %s.%s:%d", curl_easy_strerror(code), __FILE__,
                  __LINE__);
    }
    return result;
}

}  // namespace

WebTransferResult FetchToFile(const std::string& address, const std::string& referer,
                              std::FILE* file) {
    const CurlHandle curl = OpenHandle(address);
    if (!curl) {
        return {};
    }
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, WriteToFile);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, file);
    curl_easy_setopt(curl.get(), CURLOPT_REFERER, referer.c_str());
    ApplyTimeouts(curl.get());
    return Perform(curl.get());
}

WebTransferResult PostToMemory(const std::string& address, const std::string& body,
                               const WebRequestLimits& limits, std::string& reply) {
    const CurlHandle curl = OpenHandle(address);
    if (!curl) {
        return {};
    }
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, AppendToText);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(curl.get(), CURLOPT_POST, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, limits.connectSeconds);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, limits.totalSeconds);
    return Perform(curl.get());
}

WebTransferResult PostForm(const std::string& address, const std::string& body,
                           std::string& reply) {
    const CurlHandle curl = OpenHandle(address);
    if (!curl) {
        return {};
    }
    std::unique_ptr<curl_slist, HeaderListDeleter> headers(curl_slist_append(
        nullptr, "Content-Type: application/x-www-form-urlencoded; charset=UTF-8"));
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, AppendToText);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &reply);
    ApplyTimeouts(curl.get());
    return Perform(curl.get());
}

std::string FormEncode(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
            byte == '~') {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
    return out;
}

}  // namespace vexa::app
